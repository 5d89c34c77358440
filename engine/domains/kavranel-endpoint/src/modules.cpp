#include "kavranel/endpoint/modules.hpp"

namespace kavranel::endpoint {
namespace {

template <std::size_t N>
std::vector<std::string> copy_rows(const std::array<std::string_view, N>& rows) {
  return std::vector<std::string>(rows.begin(), rows.end());
}

template <std::size_t N>
TextSet set_of(const std::array<std::string_view, N>& rows) {
  TextSet set;
  for (std::string_view row : rows) set.emplace(row);
  return set;
}

}  // namespace

UsbGuard::UsbGuard() : byte_codes(std::vector<std::uint8_t>{0, 6}) {}
UsbGuard::~UsbGuard() = default;

RansomwareDetector::RansomwareDetector()
    : extensions(set_of(ransomware_extensions)),
      note_names(copy_rows(ransom_note_names)),
      indicator_names(set_of(ransomware_indicators)) {}
RansomwareDetector::~RansomwareDetector() = default;

ClipboardMonitor::ClipboardMonitor() = default;
ClipboardMonitor::~ClipboardMonitor() = default;
FileIntegrity::FileIntegrity() : patterns(copy_rows(ignored_file_patterns)) {}
FileIntegrity::~FileIntegrity() = default;
KernelMonitor::KernelMonitor() = default;
KernelMonitor::~KernelMonitor() = default;
LoginMonitor::LoginMonitor() = default;
LoginMonitor::~LoginMonitor() = default;
PrivilegeMonitor::PrivilegeMonitor() = default;
PrivilegeMonitor::~PrivilegeMonitor() = default;
ProcessMonitor::ProcessMonitor() : tool_names(copy_rows(attack_tool_names)) {}
ProcessMonitor::~ProcessMonitor() = default;
RegistryMonitor::RegistryMonitor() : paths(copy_rows(watched_system_files)) {}
RegistryMonitor::~RegistryMonitor() = default;
ScheduledTasks::ScheduledTasks() = default;
ScheduledTasks::~ScheduledTasks() = default;

ScreenLock::ScreenLock(std::int64_t idle_timeout_secs, WallClock clock)
    : idle_timeout_secs(idle_timeout_secs), started_at(unix_seconds(clock())) {}
ScreenLock::~ScreenLock() = default;

AppControl::AppControl(std::uint8_t mode) : mode(mode) {}
AppControl::~AppControl() = default;

}  // namespace kavranel::endpoint
