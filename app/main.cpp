// SPDX-License-Identifier: MIT
#include "app/ZDApplication.h"

// Hands the command line to RunZindrel and returns its exit code.
int main(int argc, char** argv) {
  return RunZindrel(argc, argv);
}
