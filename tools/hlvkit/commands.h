// The subcommands of hlvkit, as functions printing to standard output (errors to standard
// error) and returning the exit status.
#pragma once
#include <string>
#include <vector>

namespace hlv {

// Builds the data set of a source tree (the project's assets, or a tree made by extract).
// `strict` refuses colours outside the palette and WAVs in another format.
int CmdBuild(const std::string& assetsDir, const std::string& outDir, bool strict = false);
// A table of what the file holds and its compression ratio. The map and graphics archives
// are listed from either of their files (the others are read from the same folder).
int CmdList(const std::string& file);
// Pictures, walls and sprites as PNG, sounds as WAV, maps in the text map format, FM effects
// and songs as readable text. Given a folder, the whole data set as a source tree that
// `hlvkit build` reads back unchanged.
int CmdExtract(const std::string& file, const std::string& outDir);
// Structural validation of the data set in `dir`, then the content checks.
int CmdCheck(const std::string& dir);

// What the content of a data set lacks (empty when complete).
struct DataSet;
std::vector<std::string> MissingContent(const DataSet& data);

}  // namespace hlv
