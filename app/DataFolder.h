#pragma once
// The data folder: chosen, created and seeded from data/ without overwriting.
#include <string>

// The default data folder: var/ next to the program's bin/ folder.
std::string DefaultDataFolder(const char* argv0);
// Takes dir for this process (a lock held until it ends, so a folder left by a run that
// died is free again) and copies every file of seed that dir lacks; returns false (with
// why) on failure, and before it changes anything when another instance holds dir. Fills
// created with the topmost folder it made (empty when dir existed), for RemoveCreated.
bool SeedDataFolder(const std::string& dir, const std::string& seed, std::string& err,
                    std::string* created = nullptr);
// Removes what SeedDataFolder made, after a start-up that failed.
void RemoveCreated(const std::string& created);
