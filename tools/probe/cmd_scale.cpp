// velunor-probe scale <conversion> <arguments>: one value converted between the parameter scales, as JSON.
//   time-to-seconds VALUE SCALE      seconds-to-time SECONDS SCALE    convert-time VALUE FROM TO
//   lfo-to-hz VALUE SCALE            hz-to-lfo HZ SCALE               convert-lfo VALUE FROM TO
//   eos-lfo-to-hz VALUE              lfo-delay VALUE SCALE
//   cutoff-to-hz VALUE MAX           hz-to-cutoff HZ MAX
//   exs-amount-to-cents AMOUNT       time-table SCALE                 lfo-table SCALE
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "model/cutoffscales.h"
#include "model/lfoscales.h"
#include "model/modamounts.h"
#include "model/timescales.h"
#include "probe.h"

namespace {

// Converts one value between parameter scales, or lists a whole scale table, and prints the result
// as JSON. Run picks the conversion by the first argument, checks the argument count, parses the
// rest with Number and Int, and formats the answer with Json or JsonArray. Bad numbers and wrong
// counts travel as Error to the lambda in the command registration, which turns them into the
// failure line.
double Number(const std::string& s) {
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // strtod stops at the first character it cannot use, so "12x" leaves end on the x and is
  // refused. An empty string leaves end on the terminator and would pass as 0, hence its own test.
  if (s.empty() || *end != '\0') throw velunor::Error(velunor::err::kInvalidCall, "not a number: " + s, "scale");
  return v;
}

int32_t Int(const std::string& s) {
  const double v = Number(s);
  // The cast drops the fraction, so a value that changes is not whole: 3.5 becomes 3 and is
  // refused, while "3.0" and "3e0" pass as 3.
  if (v != static_cast<double>(static_cast<int32_t>(v)))
    throw velunor::Error(velunor::err::kInvalidCall, "not a whole number: " + s, "scale");
  return static_cast<int32_t>(v);
}

template <typename T>
std::string Json(T v) {
  if constexpr (std::is_floating_point_v<T>) {
    char buf[64];
    // to_chars writes the shortest text that reads back as the same value of type T. A float 0.1
    // therefore prints as 0.1; widened to double first, it would show the extra digits of its
    // rounding.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
  } else {
    return std::to_string(v);
  }
}

template <typename C>
std::string JsonArray(const C& c) {
  std::string s = "[";
  for (size_t i = 0; i < c.size(); ++i) s += (i ? "," : "") + Json(c[i]);
  return s + "]";
}

int Run(const probe::Args& a) {
  using namespace velunor;
  if (a.empty()) return probe::Fail("scale: a conversion name is required");
  const std::string& op = a[0];
  // n leaves out the conversion name, so need(2) wants three arguments in all. Each branch calls
  // it before reading a[1] and later, which must stay so for the indexes to exist.
  auto need = [&](size_t n) {
    if (a.size() != n + 1) throw Error(err::kInvalidCall, op + " takes " + std::to_string(n) + " arguments", "scale");
  };
  std::string out;
  if (op == "time-to-seconds") {
    need(2);
    out = "{\"seconds\":" + Json(TimeValueToSeconds(Number(a[1]), Int(a[2]))) + "}";
  } else if (op == "seconds-to-time") {
    need(2);
    out = "{\"value\":" + Json(SecondsToTimeValue(static_cast<float>(Number(a[1])), Int(a[2]))) + "}";
  } else if (op == "convert-time") {
    need(3);
    out = "{\"value\":" + Json(ConvertTimeValue(Number(a[1]), Int(a[2]), Int(a[3]))) + "}";
  } else if (op == "lfo-to-hz") {
    need(2);
    out = "{\"hz\":" + Json(LfoValueToHz(Number(a[1]), Int(a[2]))) + "}";
  } else if (op == "hz-to-lfo") {
    need(2);
    out = "{\"value\":" + Json(HzToLfoValue(static_cast<float>(Number(a[1])), Int(a[2]))) + "}";
  } else if (op == "convert-lfo") {
    need(3);
    // The command takes VALUE FROM TO but this function wants the scales first: "convert-lfo 50 1
    // 2" calls ConvertLfoValue(1, 2, 50). ConvertTimeValue above keeps the command's order.
    out = "{\"value\":" + Json(ConvertLfoValue(Int(a[2]), Int(a[3]), Number(a[1]))) + "}";
  } else if (op == "eos-lfo-to-hz") {
    need(1);
    out = "{\"hz\":" + Json(EosLfoValueToHz(Int(a[1]))) + "}";
  } else if (op == "lfo-delay") {
    need(2);
    out = "{\"seconds\":" + Json(LfoDelayValueToSeconds(Number(a[1]), Int(a[2]))) + "}";
  } else if (op == "cutoff-to-hz") {
    need(2);
    out = "{\"hz\":" + Json(CutoffValueToHz(Number(a[1]), Int(a[2]))) + "}";
  } else if (op == "hz-to-cutoff") {
    need(2);
    out = "{\"value\":" + Json(HzToCutoffValue(Number(a[1]), Int(a[2]))) + "}";
  } else if (op == "exs-amount-to-cents") {
    need(1);
    out = "{\"cents\":" + Json(ExsModAmountToCents(Int(a[1]))) + "}";
  } else if (op == "time-table") {
    need(1);
    std::vector<float> t;
    GetTimeTable(Int(a[1]), t);
    out = "{\"seconds\":" + JsonArray(t) + "}";
  } else if (op == "lfo-table") {
    need(1);
    std::vector<double> t;
    // The vector comes first here, the other way round from GetTimeTable, and holds double where
    // that one holds float.
    GetLfoRateTable(t, Int(a[1]));
    out = "{\"hz\":" + JsonArray(t) + "}";
  } else {
    return probe::Fail("scale: unknown conversion " + op);
  }
  // Reached only when the conversion has returned, so a failed one prints nothing on stdout.
  std::cout << out << "\n";
  return 0;
}

}  // namespace

VELUNOR_PROBE_COMMAND("scale",
                      "<time-to-seconds|seconds-to-time|convert-time|lfo-to-hz|hz-to-lfo|convert-lfo|eos-lfo-to-hz|"
                      "lfo-delay|cutoff-to-hz|hz-to-cutoff|exs-amount-to-cents|time-table|lfo-table> ARGS -- "
                      "converts one value between parameter scales, prints JSON",
                      [](const probe::Args& a) {
                        try {
                          return Run(a);
                        } catch (const velunor::Error& e) {
                          return probe::Fail(e.description());
                        }
                      });
