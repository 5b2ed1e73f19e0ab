#pragma once

#include <string>

namespace korvane {

// The folder that holds a program's data files (Data.abs, Data.edb), with its trailing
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

// The folder that holds kv.ini, with its trailing separator. A portable copy keeps it beside
// the programs, with its data. An installed program keeps it in the user's configuration
// folder, $XDG_CONFIG_HOME/Korvane (by default ~/.config/Korvane), made owner-only (0700)
// when it is created; a kv.ini that an earlier version left in the data folder is moved
// there, unless one is there already. Throws EOSError when the folder cannot be made or the
// old file cannot be moved.
std::string settingsFolder(const std::string& programFolder);

// The folder for the local socket through which a second start finds the running copy,
// with its trailing separator. A portable copy uses the temporary folder. An installed
// program uses $XDG_RUNTIME_DIR, the user's own folder for such files, or, where it is not
// set or is not private, a folder of its own in the temporary folder, Korvane-UID, made
// owner-only. Throws EOSError when that folder cannot be made or belongs to someone else.
std::string runtimeFolder(const std::string& programFolder);

} // namespace korvane
