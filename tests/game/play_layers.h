// Starting the layers a level needs to be played and drawn, as the start-up sequence does,
// for tests that build their own data set.
#pragma once
#include <string>

// Copies the Halvard graphics archive (fonts, status bar, play-screen pictures) into `dir`.
void CopyHalvardGraphics(const std::string& dir);

// Opens the data set in the current folder and starts the page file, the archives, the status
// bar and latches, the tables, a view of size 19 and the flash palettes.
void StartPlayLayers();
