#pragma once
// The results table that tools/bench.sh prints: one Markdown row a figure,
// with what was measured and, where the figure has one, its limit, the ratio
// of the two and whether the limit is met.

#include <cstdio>
#include <string>

inline std::string decimals(double value, int places) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", places, value);
  return text;
}

// Prints a row; returns false when the figure misses its limit, that is
// when `ratio` (measured over limit) is above 1. A negative ratio: no limit.
inline bool table_row(const std::string& figure, const std::string& measured, const std::string& limit = "",
                      double ratio = -1.0) {
  const bool limited = ratio >= 0.0;
  const bool met = !limited || ratio <= 1.0;
  std::printf("| %s | %s | %s | %s | %s |\n", figure.c_str(), measured.c_str(), limit.c_str(),
              limited ? decimals(ratio, 3).c_str() : "", limited ? (met ? "met" : "**missed**") : "");
  std::fflush(stdout);
  return met;
}
