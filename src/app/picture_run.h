#pragma once
// ostrevan --output: the pictures of every object named, written as PNG files, with no window.
#include <string>
#include <vector>

#include "app/command_line.h"

namespace ostrevan {

// The output name of one picture: `pattern` with {name} (the object's file name without its
// extension), {index} (its position, from 1) and {frame} (the turntable frame, four digits from
// 0000) filled in.
std::string pictureFileName(const std::string& pattern, const std::string& objectPath, int index, int frame);

// Checks the output pattern against the objects before anything is rendered: several pictures
// need {name}, {index} or {frame} in it and no two may share a file ({frame} goes with
// --turntable only); '-' takes one picture; no picture may replace an object file named. False
// with a message.
bool checkPictureNames(const Options& options, std::string& error);

// Renders and writes every picture, the objects spread over worker processes on the usable
// processors (or --threads), with a progress line on a terminal. A file that fails, or brings
// its worker down, is named with its reason on standard error and the others still render.
// Returns 0, or 1 when any picture failed.
int runPictures(const Options& options);

}  // namespace ostrevan
