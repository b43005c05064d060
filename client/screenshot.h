#pragma once
// Screenshots as binary PPM ("P6") files.
#include <string>
#include <vector>

// The PPM text of an RGB picture given bottom row first (as OpenGL reads it
// back): the header "P6\n<width> <height>\n255\n", then the rows top first.
std::string ppmImage(int width, int height, const std::vector<unsigned char>& bottomUpRgb);

// Reads the width x height pixels of the back buffer and writes them to path,
// printing "screenshot WxH saved to <path>" on standard output, or
// "screenshot failed: <path>: <the system's reason>" on standard error when
// the file cannot be written.
void saveScreenshot(const std::string& path, int width, int height);
