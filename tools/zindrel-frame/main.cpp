// SPDX-License-Identifier: MIT
#include <iostream>
#include <string>
#include <vector>

#include "tools/zindrel-frame/FrameTool.h"

// Drops the program's name and connects RunFrameTool to the standard streams.
int main(int argc, char** argv) {
  return RunFrameTool(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cerr);
}
