// The handlers of the graphics commands, gathered into graphicsCommandTable
// in scene.cpp.
#pragma once

// Image tags
void transmodeCommand(int defineMode);

// Effects
void effectCommand(int defineMode);
void effectblankCommand(int defineMode);

// Filters, gauges, quakes and alpha conversion
void monocroCommand(int defineMode);
void negaCommand(int defineMode);
void talCommand(int defineMode);
void barCommand(int defineMode);
void barclearCommand(int defineMode);
void prnumCommand(int defineMode);
void prnumclearCommand(int defineMode);
void quakexCommand(int defineMode);
void quakeyCommand(int defineMode);
void bw2aCommand(int defineMode);
