/*
 * Declares four kinds of activity record, each with a stats struct and a fold that takes a
 * read-only span of records and updates that struct in place. Action, usage and baseline stats
 * also have a merge that takes two summaries by const reference and returns a third, which is the
 * shape the modules' bucket rings take, while the folds are what their windows take. Clipboard
 * records also reduce to a separate summary type through default_summary. In every stats struct a
 * first_timestamp of zero means no record has been folded yet, so a real record stamped zero
 * cannot be told apart from an empty summary.
 */
#pragma once
// Records that agents' activity would be kept as, the running statistics folded from them and the
// merges of two summaries. Nothing in the engine feeds them yet; the windows and rings hold these
// functions as their smoothers and merges.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kavranel/ai/kinds.hpp"
#include "kavranel/ai/state.hpp"

namespace kavranel::ai {

// One agent action.
struct ActionRecord {
  std::string text_1, text_2, text_3, text_4;
  std::optional<std::string> optional_text;
  HashMap<std::string, std::string> attributes;
  std::pair<std::uint64_t, std::uint64_t> pair{};
  std::int64_t timestamp = 0;
  double score = 0.0;
  std::uint64_t amount_1 = 0;
  std::uint64_t amount_2 = 0;
  bool flag = false;
  // A value-initialised record counts as a file read unless kind is set, so callers that leave
  // kind alone get FileRead, not an unknown kind.
  AgentActionKind kind = AgentActionKind::FileRead;
};

// The same cut-offs as the high_count and critical_count comments; if either value changes, those
// comments no longer match.
inline constexpr double kHighScore = 0.7;
inline constexpr double kCriticalScore = 0.9;

// The summary fold_actions builds and merge_action_stats combines. The distinct_* sets hold each
// value once, so their sizes are counts of distinct values, and by_kind keys counts by a text form
// of the kind.
struct ActionStats {
  HashMap<std::string, std::uint64_t> by_kind;
  HashSet<std::string> distinct_text_2;
  HashSet<std::string> distinct_text_1;
  HashSet<std::string> distinct_text_4;
  std::uint64_t count = 0;
  double max_score = 0.0;
  double mean_score = 0.0;
  std::uint64_t high_count = 0;      // score >= 0.7
  std::uint64_t critical_count = 0;  // score >= 0.9
  std::uint64_t unflagged_count = 0;
  std::uint64_t amount_2_total = 0;
  std::uint64_t amount_1_total = 0;
  double rate = 0.0;  // records per second
  std::uint64_t extra_1 = 0, extra_2 = 0, extra_3 = 0, extra_4 = 0;
  std::int64_t first_timestamp = 0;  // 0: none yet
  std::int64_t last_timestamp = 0;
};

// fold_actions mutates s and leaves run untouched, and AgentActionLogger hands it to its window.
// merge_action_stats leaves both inputs unchanged and returns a new summary, which
// AgentActionLogger hands to its bucket ring.
void fold_actions(ActionStats& s, std::span<const ActionRecord> run);
ActionStats merge_action_stats(const ActionStats& a, const ActionStats& b);

// One agent connection.
struct ConnectionRecord {
  std::string text_1, text_2, text_3;
  std::optional<std::string> optional_1, optional_2, optional_3, optional_4;
  std::uint64_t amount_1 = 0;
  std::uint64_t amount_2 = 0;
  std::int64_t timestamp = 0;
  std::uint64_t details = 0;
  // Defaults to Unknown, so a record whose protocol was never set is not one of the fence's
  // allowed protocols.
  NetworkProtocol protocol = NetworkProtocol::Unknown;
};

// Unlike the sets and maps, pairs is a vector, so it keeps insertion order and can hold the same
// key more than once.
struct ConnectionStats {
  HashSet<std::string> distinct_text_1;
  HashSet<std::string> distinct_text_3;
  HashMap<std::string, std::uint64_t> by_protocol;
  HashMap<std::string, std::uint64_t> keyed_totals;
  std::vector<std::pair<std::string, std::uint64_t>> pairs;
  std::uint64_t count = 0;
  std::uint64_t amount_1_total = 0;
  std::uint64_t amount_2_total = 0;
  std::uint64_t extra_1 = 0;
  std::int64_t first_timestamp = 0;  // 0: none yet
  std::int64_t last_timestamp = 0;
};

// Connections have no merge; AgentNetworkFence keeps them only in a window of 50 and a tracked
// map, with no bucket ring.
void fold_connections(ConnectionStats& s, std::span<const ConnectionRecord> run);

// One clipboard event.
struct ClipboardRecord {
  std::string text_1, text_2;
  std::optional<std::string> optional_1, optional_2;
  std::int64_t timestamp = 0;
  std::uint64_t size = 0;
  std::uint64_t extra = 0;
  bool flag_1 = false;
  bool flag_2 = false;
  // Defaults to PlainText, so an unset record is counted under that content type.
  ClipboardContentType content_type = ClipboardContentType::PlainText;
};

struct ClipboardStats {
  HashMap<std::string, std::uint64_t> by_content_type;
  HashMap<std::string, std::uint64_t> keyed_totals;
  HashMap<std::string, std::uint64_t> by_text_1;
  std::uint64_t count = 0;
  std::uint64_t flag_1_count = 0;
  std::uint64_t flag_2_count = 0;
  std::uint64_t extra_1 = 0, extra_2 = 0, extra_3 = 0, extra_4 = 0;
  double mean_size = 0.0;
  std::uint64_t max_size = 0;
  std::uint64_t extra_5 = 0;
  std::int64_t first_timestamp = 0;  // 0: none yet
  std::int64_t last_timestamp = 0;
};

// ClipboardExfilDetect's window of 50 folds with this.
void fold_clipboard(ClipboardStats& s, std::span<const ClipboardRecord> run);

// What the clipboard sample window reduces to.
struct ClipboardSummary {
  std::string text_1;
  std::string text_2;
  std::optional<std::string> optional_1;
  std::optional<std::string> optional_2;
  std::uint64_t number_1 = 0, number_2 = 0, number_3 = 0;
  // Only 16 bits wide: a value above 65535 stored here keeps just its low 16 bits.
  std::uint16_t small = 0;
  std::optional<ClipboardContentType> content_type;
  std::string text_3;
  std::vector<std::uint64_t> items;
  std::uint64_t number_4 = 0, number_5 = 0;
  // Each byte field holds 0 to 255; a larger value stored here keeps only its low 8 bits.
  std::uint8_t byte_1 = 0, byte_2 = 0, byte_3 = 0;
};

// Ignores the run: the default summary.
ClipboardSummary default_summary(std::span<const ClipboardRecord> run);

// One usage record of a model.
struct UsageRecord {
  std::string text_1, text_2, text_3, text_4, text_5;
  std::optional<std::string> optional_text;
  std::uint64_t amount_1 = 0, amount_2 = 0, amount_3 = 0;
  std::int64_t timestamp = 0;
  bool flag = false;
};

// The three keyed maps hold double sums, while the amount totals are unsigned integers, so a cost
// and a token-style count never share a field.
struct CostStats {
  HashMap<std::string, double> sums_1;
  HashMap<std::string, double> sums_2;
  HashMap<std::string, double> sums_3;
  double total = 0.0;
  std::uint64_t amount_1_total = 0, amount_2_total = 0, amount_3_total = 0;  // wrapping sums
  std::uint64_t count = 0;
  std::uint64_t unflagged_count = 0;
  std::uint64_t extra_1 = 0, extra_2 = 0;
  std::int64_t first_timestamp = 0;  // 0: none yet
  std::int64_t last_timestamp = 0;
};

void fold_usage(CostStats& s, std::span<const UsageRecord> run);
CostStats merge_cost_stats(const CostStats& a, const CostStats& b);

// One behaviour record of an agent.
struct BaselineRecord {
  std::string text;
  std::int64_t timestamp = 0;
  double value = 0.0;
};

// fold_baseline builds this and merge_baseline_stats combines two; BehaviorBaseline uses them for
// its window and a ring of 6 buckets of 20.
struct BaselineStats {
  std::uint64_t count = 0;
  std::uint64_t kept_1 = 0;  // kept_1, kept_2: the merge keeps the second side's
  std::uint64_t extra_1 = 0;
  std::uint64_t kept_2 = 0;
  std::int64_t first_timestamp = 0;  // 0: none yet
  std::int64_t last_timestamp = 0;
};

// Like the other merges, this returns a fresh summary and changes neither argument.
void fold_baseline(BaselineStats& s, std::span<const BaselineRecord> run);
BaselineStats merge_baseline_stats(const BaselineStats& a, const BaselineStats& b);

}  // namespace kavranel::ai
