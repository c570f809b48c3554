// corvane::SystemInfo: the little system description gathered at start-up.
#pragma once

#include <map>
#include <string>

namespace corvane {

struct SystemInfo {
  std::string user_name;
  std::string platform;
  std::string os_version;  // "major.minor"
  // Three further texts and a map that this platform leaves at their defaults.
  std::string detail_1;
  std::string detail_2 = "N/A";
  std::string detail_3;
  std::map<std::string, std::string> details;
};

void gather_system_info(SystemInfo &info);

// Published by the start-up job; null before it has run.
const SystemInfo *system_info();
void publish_system_info(const SystemInfo *info);

}  // namespace corvane
