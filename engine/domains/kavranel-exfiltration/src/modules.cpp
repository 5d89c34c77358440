/*
 * Out-of-line constructors and destructors for the exfiltration modules. The two threshold
 * constructors store the value unchecked, and everything else is defaulted.
 */
#include "kavranel/exfiltration/modules.hpp"

namespace kavranel::exfiltration {

ChannelDetector::ChannelDetector(double threshold) : threshold(threshold) {}
ChannelDetector::~ChannelDetector() = default;
VolumeMonitor::VolumeMonitor(double threshold) : threshold(threshold) {}
VolumeMonitor::~VolumeMonitor() = default;
ClipboardGuard::ClipboardGuard() = default;
ClipboardGuard::~ClipboardGuard() = default;
Watermarker::Watermarker() = default;
Watermarker::~Watermarker() = default;

}  // namespace kavranel::exfiltration
