/*
 * Gives the endpoint domain's modules their constructors and destructors. Every destructor is
 * defaulted. Five constructors are defaulted as well, and the rest either fill lookup members from
 * the shared tables in kavranel/core/tables.hpp through set_of and texts_of or store their
 * arguments. No constructor checks what it is given.
 */
#include "kavranel/endpoint/modules.hpp"

#include "kavranel/core/tables.hpp"

namespace kavranel::endpoint {

// byte_codes starts with the two values 0 and 6, in that order; no table is consulted.
UsbGuard::UsbGuard() : byte_codes(std::vector<std::uint8_t>{0, 6}) {}
UsbGuard::~UsbGuard() = default;

// extensions and indicator_names are built with set_of and note_names with texts_of, so the ransom
// note table is read by a different helper from the other two.
RansomwareDetector::RansomwareDetector()
    : extensions(set_of(ransomware_extensions)),
      note_names(texts_of(ransom_note_names)),
      indicator_names(set_of(ransomware_indicators)) {}
RansomwareDetector::~RansomwareDetector() = default;

ClipboardMonitor::ClipboardMonitor() = default;
ClipboardMonitor::~ClipboardMonitor() = default;
FileIntegrity::FileIntegrity() : patterns(texts_of(ignored_file_patterns)) {}
FileIntegrity::~FileIntegrity() = default;
KernelMonitor::KernelMonitor() = default;
KernelMonitor::~KernelMonitor() = default;
LoginMonitor::LoginMonitor() = default;
LoginMonitor::~LoginMonitor() = default;
PrivilegeMonitor::PrivilegeMonitor() = default;
PrivilegeMonitor::~PrivilegeMonitor() = default;
ProcessMonitor::ProcessMonitor() : tool_names(texts_of(attack_tool_names)) {}
ProcessMonitor::~ProcessMonitor() = default;
RegistryMonitor::RegistryMonitor() : paths(texts_of(watched_system_files)) {}
RegistryMonitor::~RegistryMonitor() = default;
ScheduledTasks::ScheduledTasks() = default;
ScheduledTasks::~ScheduledTasks() = default;

// clock is called exactly once, here, so started_at is fixed at construction. idle_timeout_secs is
// stored unchecked, so zero or a negative value passes through.
ScreenLock::ScreenLock(std::int64_t idle_timeout_secs, WallClock clock)
    : idle_timeout_secs(idle_timeout_secs), started_at(unix_seconds(clock())) {}
ScreenLock::~ScreenLock() = default;

// mode is stored as passed, with no range check.
AppControl::AppControl(std::uint8_t mode) : mode(mode) {}
AppControl::~AppControl() = default;

}  // namespace kavranel::endpoint
