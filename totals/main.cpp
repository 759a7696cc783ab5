// SPDX-License-Identifier: MIT
// zindrel-totals: what "zindrel --totals" and "zindrel --allowance" run.
// Qt Core only: no display.
#include <QCoreApplication>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "totals/AllowanceCommand.h"
#include "totals/Totals.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  QCoreApplication app(argc, argv);
  // The settings are the meter's, found as the meter beside this program
  // would find them.
  std::error_code error;
  const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", error);
  const std::string meter = (error ? std::string(".") : self.parent_path().string()) + "/Zindrel";
  std::string out, err;
  int status =
      AsksForAllowance(arguments)
          ? RunAllowance(arguments, meter, out, err)
          : RunTotals(arguments, meter, static_cast<std::int64_t>(std::time(nullptr)), out, err);
  if (!out.empty() &&
      (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)) {
    std::fputs("zindrel: the output could not be written\n", stderr);
    status = kTotalsOutputFailed;
  }
  if (!err.empty()) std::fputs(err.c_str(), stderr);
  return status;
}
