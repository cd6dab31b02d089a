#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_server.hpp"

namespace bench {

// The ways a first response is damaged in the fault scenario, taken in turn.
enum class Fault { Cut, Corrupted, ServerError, Stalled };

inline constexpr std::array<Fault, 4> kFaults{Fault::Cut, Fault::Corrupted, Fault::ServerError, Fault::Stalled};

inline std::string_view fault_name(Fault fault) {
  switch (fault) {
    case Fault::Cut: return "cut mid-body";
    case Fault::Corrupted: return "corrupted at the same length";
    case Fault::ServerError: return "500";
    case Fault::Stalled: return "stalled mid-body";
  }
  return {};
}

// The damaged first answer for `body`; the stalled one sends half the body and then nothing for
// `stall`.
inline tarnwick::testing::Reply damaged(Fault fault, const std::string& body, std::chrono::milliseconds stall) {
  using tarnwick::testing::Reply;
  switch (fault) {
    case Fault::Cut: return Reply::ok(body).cut_after(body.size() / 2);
    case Fault::Corrupted: {
      std::string changed = body;
      if (!changed.empty()) changed[changed.size() / 2] = static_cast<char>(~changed[changed.size() / 2]);
      return Reply::ok(std::move(changed));
    }
    case Fault::ServerError: return Reply::error(500);
    case Fault::Stalled: return Reply::ok(body).stalled_after(body.size() / 2, stall);
  }
  return Reply::ok(body);
}

// One served file: its path on the server and its bytes.
struct ServedFile {
  std::string path;
  const std::string* body;
};

// Which files get a damaged first answer: `percent` of them (at least one per way when there
// are files), spread over the list by a fixed seed, the ways taken in turn.
struct FaultPlan {
  std::vector<std::pair<std::size_t, Fault>> damaged;  // index into the files, way
  std::array<std::size_t, kFaults.size()> per_fault{};

  FaultPlan(std::size_t files, double percent) {
    if (files == 0 || percent <= 0) return;
    std::size_t count = static_cast<std::size_t>(static_cast<double>(files) * percent / 100.0 + 0.5);
    count = std::min(files, std::max(count, kFaults.size()));
    std::vector<std::size_t> indices(files);
    for (std::size_t i = 0; i < files; ++i) indices[i] = i;
    std::mt19937_64 random(1234);
    std::shuffle(indices.begin(), indices.end(), random);
    for (std::size_t n = 0; n < count; ++n) {
      const Fault fault = kFaults[n % kFaults.size()];
      damaged.emplace_back(indices[n], fault);
      ++per_fault[n % kFaults.size()];
    }
  }

  // Every damaged file answers its next request damaged, the ones after it right.
  void arm(tarnwick::testing::TestServer& server, const std::vector<ServedFile>& files,
           std::chrono::milliseconds stall) const {
    for (const auto& [index, fault] : damaged) {
      const ServedFile& file = files[index];
      server.serve_sequence(file.path, {bench::damaged(fault, *file.body, stall), tarnwick::testing::Reply::ok(*file.body)});
    }
  }

  void print(const char* indent) const {
    std::printf("%sdamaged         %zu first responses:", indent, damaged.size());
    for (std::size_t i = 0; i < kFaults.size(); ++i) {
      std::printf("%s %zu %.*s", i == 0 ? "" : ",", per_fault[i], static_cast<int>(fault_name(kFaults[i]).size()),
                  fault_name(kFaults[i]).data());
    }
    std::printf("\n");
  }
};

}  // namespace bench
