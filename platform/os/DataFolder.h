#pragma once

#include <string>

namespace korvane {

// The folder that holds a program's data files (Data.abs, Data.edb, kv.ini), with its trailing
// separator, for a program that runs from programFolder.
// A program folder the user may write keeps the data beside the programs: a portable copy,
// such as a build folder or a folder on a removable disk. An installed program lives where
// nothing is written (under /usr or /opt, or any folder the user cannot write); its data goes
// to the user's data folder, $XDG_DATA_HOME/Korvane (by default ~/.local/share/Korvane), made
// readable by its owner only (0700) when it is created. Throws EOSError when that folder
// cannot be made.
std::string dataFolder(const std::string& programFolder);

// The folder for the user's cached files, $XDG_CACHE_HOME/Korvane (by default
// ~/.cache/Korvane), with its trailing separator, made owner-only (0700) when it is created.
// What is kept there may be lost at any time. Throws EOSError when it cannot be made.
std::string cacheFolder();

} // namespace korvane
