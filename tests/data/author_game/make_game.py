#!/usr/bin/env python3
"""Writes the author's test game: 0.txt and 1.txt (Shift_JIS), hall.bmp and
README.md with the table of its deliberate mistakes.

Run it from anywhere after changing the script below; the files it writes are
kept in git, so the tests need no Python. Lines of the script are written in
UTF-8 here and stored as code page 932.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


class Script:
    def __init__(self, name):
        self.name = name
        self.lines = []
        self.marks = []  # (line, kind, what)

    def add(self, *lines):
        self.lines.extend(lines)

    def mark(self, kind, what, route, line):
        """Adds a line that holds a deliberate mistake, reached by `route`."""
        self.lines.append(line)
        self.marks.append((len(self.lines), kind, what, route))

    def scene(self, label, *text):
        """A label and a page of text that waits for a click at its end."""
        self.add('*' + label)
        for i, t in enumerate(text):
            self.add(t + ('\\' if i == len(text) - 1 else '@'))

    def chain(self, prefix, count, topic):
        """A run of scenes that flow into each other: prefix_1 .. prefix_count."""
        for i in range(1, count + 1):
            self.scene('%s_%d' % (prefix, i), '%s、その%d。' % (topic, i))

    def write(self):
        data = ('\n'.join(self.lines) + '\n').encode('cp932')
        with open(os.path.join(HERE, self.name), 'wb') as f:
            f.write(data)


def write_bmp(name, width, height, rgb):
    row = (width * 3 + 3) & ~3
    pixels = b''.join((bytes((rgb[2], rgb[1], rgb[0])) * width).ljust(row, b'\0') for _ in range(height))
    header = b'BM' + struct.pack('<IHHI', 54 + len(pixels), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(header + info + pixels)


first = Script('0.txt')
s = first
s.add(';Quillrune author\'s test game: routes, choices and a few deliberate mistakes',
      '*define',
      'caption "作者のテストゲーム"',
      'game',
      '*start',
      'bg "hall.bmp",1',
      '旅の始まり。@',
      '*title',
      'textclear',
      'どこへ行きますか？',
      'select "森へ", *forest_1,',
      '       "町へ", *town_1,',
      '       "城へ", *castle_1,',
      '       "やめる", *quit')

# The forest: a river with two side stories, a hut with three doors.
s.chain('forest', 10, '森の道')
s.add('道が分かれている。',
      'select "川を渡る", *river_1, "小屋に入る", *hut_1')
s.chain('river', 8, '川辺')
s.add('何をしますか？',
      'selgosub "魚を釣る", *fish, "石を拾う", *stone',
      '川を後にした。\\',
      'select "さらに下る", *delta_1, "森へ戻る", *forest_end')
s.chain('delta', 4, '河口')
s.add('goto *forest_end')
s.scene('fish', '魚が一匹釣れた。')
s.add('return')
s.scene('stone', '丸い石を拾った。')
s.add('return')
s.scene('forest_end', '森の旅はここまで。')
s.add('end')
s.chain('hut', 7, '古い小屋')
s.add('扉が三つある。',
      'selnum %1, "右の扉", "左の扉", "奥の扉"',
      'if %1 == 0 goto *hut_right',
      'if %1 == 1 goto *hut_left',
      'goto *hut_back')
s.scene('hut_right', '外へ出た。森の出口だ。')
s.add('end')
s.scene('hut_left', '棚に箱が並んでいる。')
s.add('mov %3, 4090',
      'add %3, 10')
s.mark('run', 'variable number out of range: %%3 names variable 4100', '森へ, 小屋に入る, 左の扉', 'mov %%3, 1')
s.add('箱を開けた。\\',
      'end')
s.scene('hut_back', '奥は行き止まりだった。最初からやり直す。')
s.add('reset')

# The castle: the king, the vault and the dungeon.
s.chain('castle', 10, '城の回廊')
s.add('select "王に会う", *king_1, "宝物庫へ", *vault_1, "地下牢へ", *dungeon_1')
s.chain('king', 5, '謁見の間')
s.add('select "仕える", *serve, "断る", *refuse')
s.scene('serve', '王に仕えることにした。')
s.mark('static', 'a string where a number belongs', '城へ, 王に会う, 仕える', 'mov %8, "三"')
s.add('三年が過ぎた。\\', 'end')
s.scene('refuse', '城を去った。')
s.add('end')
s.chain('vault', 4, '宝物庫')
s.mark('static', 'a picture file that is not in the folder', '城へ, 宝物庫へ', 'bg "treasure.bmp",1')
s.add('金貨が光っている。\\', 'end')
s.chain('dungeon', 4, '地下牢')
s.add('select "鍵を探す", *dungeon_key, "叫ぶ", *dungeon_shout')
s.scene('dungeon_key', '鍵は見つからない。昔話を思い出す。')
s.add('goto *dungeon_story')
s.scene('dungeon_shout', '声がこだまする。')
s.add('end')
s.scene('dungeon_story', '昔々、この牢には……')
s.mark('run', 'return without a gosub (the story is reached by goto)', '城へ, 地下牢へ, 鍵を探す', 'return')
s.scene('quit', 'また会いましょう。')
s.add('end')

second = Script('1.txt')
s = second
# The town: buttons at the gate, links at the inn, input dialogs.
s.add('; the town')
s.chain('town', 8, '町の通り')
s.add('btndef "hall.bmp"',
      'btn 1, 100, 100, 80, 40, 0, 0',
      'btn 2, 300, 100, 80, 40, 0, 0',
      'btnwait %4',
      'if %4 == 1 goto *inn_1',
      'if %4 == 2 goto *market_1',
      'goto *town_8')
s.chain('inn', 5, '宿屋')
s.add('textclear',
      '<1話を聞く>　<2眠る>',
      'tbtnwait %5',
      'if %5 == 1 goto *story_1',
      'goto *sleep_1')
s.chain('story', 4, '旅人の話')
s.add('inputstr $1, "名前は？", 16, 0',
      'こんにちは、$1さん。\\',
      'select "酒場の地下へ", *cellar_door, "宿に戻る", *inn_end')
s.scene('cellar_door', '地下への扉を開ける。')
s.add('mov $2, "*cellar"')
s.mark('run', 'a computed jump to the missing label *cellar', '町へ, button 1, link 1, any name, 酒場の地下へ', 'goto $2')
s.scene('inn_end', 'ぐっすり眠った。')
s.add('end')
s.chain('sleep', 3, '眠り')
s.add('*dream')
s.mark('run', 'a loop without end: the dream never stops', '町へ, button 1, link 2', '夢の中をさまよう。\\')
s.add('goto *dream')
s.chain('market', 6, '市場')
s.add('inputnum %6, "りんご十二個を何人で分けますか？"',
      'mov %7, 12')
s.mark('run', 'division by zero when the answer is 0', '町へ, button 2, answer 0', 'div %7, %6')
s.add('一人%7個です。\\',
      'select "北門へ", *north_gate, "南門へ", *south_gate')
s.scene('north_gate', '北門は閉ざされている。')
s.mark('static', 'a jump to the label *mountain_pass, which does not exist', '町へ, button 2, an answer other than 0, 北門へ', 'goto *mountain_pass')
s.scene('south_gate', '南門から旅立った。')
s.add('end')

# Never reached: no jump leads here.
s.add('*old_epilogue')
unreachable_start = len(s.lines) + 1
s.add('古い結末。@',
      'mov %9, 1',
      '*old_epilogue_2',
      'もう使われていない。\\',
      'end')
unreachable_end = len(s.lines)

first.write()
second.write()
write_bmp('hall.bmp', 8, 8, (40, 60, 120))

labels = sum(1 for f in (first, second) for l in f.lines if l.startswith('*'))
selections = sum(1 for f in (first, second) for l in f.lines if l.split(' ')[0] in ('select', 'selgosub', 'selnum'))

rows = []
for f in (first, second):
    for line, kind, what, route in f.marks:
        rows.append('| %s:%d | %s | %s | %s |' % (f.name, line, 'static' if kind == 'static' else 'run time', what,
                                                 route))

readme = """# The author's test game

A small game for the script checker and the branch explorer: %d labels, %d
selections (select, selgosub, selnum), a button wait, a text-link wait, two
input dialogs, and a few deliberate mistakes, each on a route that only a choice
reaches. Generated by make_game.py (edit that, run it, commit what it writes).

## Mistakes

"static" mistakes can be seen without playing; "run time" ones only show while
playing the route (the static ones on a played route stop the game too, except
the missing picture, which the engine passes over).

| Where | Kind | Mistake | Choices that lead there |
|---|---|---|---|
%s

## Never reached

%s:%d-%d (after the label *old_epilogue): no jump leads there.
""" % (labels, selections, '\n'.join(rows), second.name, unreachable_start, unreachable_end)
with open(os.path.join(HERE, 'README.md'), 'w', encoding='utf-8') as f:
    f.write(readme)
