#pragma once
// The data folder: chosen, created and seeded from data/ without overwriting.
#include <string>

// The default data folder: var/ next to the program's bin/ folder.
std::string DefaultDataFolder(const char* argv0);
// Copies every file of seed that dir lacks; returns false (with why) on failure. Fills
// created with the topmost folder it made (empty when dir existed), for RemoveCreated.
bool SeedDataFolder(const std::string& dir, const std::string& seed, std::string& err,
                    std::string* created = nullptr);
// Removes what SeedDataFolder made, after a start-up that failed.
void RemoveCreated(const std::string& created);
