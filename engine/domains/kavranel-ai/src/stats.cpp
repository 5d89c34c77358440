/*
 * Folds spans of action, connection, clipboard, usage and baseline records into running summaries,
 * and merges two summaries of one kind into one. Each fold walks its span once. It bumps counts,
 * per-name tallies and distinct sets, and passes every timestamp to note_time, so the first and
 * last timestamps widen. The action and clipboard folds also keep running means, which need the
 * count raised before the mean step. Each merge copies b, adds a's additive fields into the copy
 * and lets take_earlier_first choose the first timestamp, so any field that is not summed keeps
 * b's value. A fold may be called again on the same summary to extend it with more records.
 */
#include "kavranel/ai/stats.hpp"

namespace kavranel::ai {
namespace {

// Keeps the earliest and latest timestamps of a summary whose first timestamp 0 means none yet.
template <class S>
void note_time(S& s, std::int64_t t) {
  // The first record always fills an unset first timestamp: first 0 and t 500 give 500, and a
  // later t of 300 lowers it to 300.
  if (s.first_timestamp == 0 || t < s.first_timestamp) s.first_timestamp = t;
  // The last timestamp only grows. Starting from 0, t 500 sets it and a later t of 300 leaves it
  // at 500.
  if (t > s.last_timestamp) s.last_timestamp = t;
}

// A merge starts from b's summary and takes a's first timestamp only where a has one (above 0) that
// is earlier than b's or b has none; the last timestamp stays b's.
template <class S>
void take_earlier_first(S& result, const S& a) {
  // Example: a first of 50 and b first of 80 give 50. An a first of 0 leaves b's first, and a b
  // first of 0 takes a's.
  if (a.first_timestamp > 0 && (result.first_timestamp == 0 || a.first_timestamp < result.first_timestamp))
    result.first_timestamp = a.first_timestamp;
}

// Adds n to the tally under key, and operator[] starts an absent key at 0. Forwarding passes a
// temporary key on as an rvalue.
template <class K>
void bump(HashMap<std::string, std::uint64_t>& counts, K&& key, std::uint64_t n = 1) {
  counts[std::forward<K>(key)] += n;
}

// Records per second over the span of the timestamps, a span below 2 seconds counting as 1.
double rate_of(std::uint64_t count, std::int64_t first, std::int64_t last) {
  // The span is computed in unsigned arithmetic so that extreme timestamps cannot overflow.
  const std::uint64_t span = static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first);
  // Example: first 100 and last 160 give 60 seconds, so 30 records give a rate of 0.5. A span of
  // 1, or a last not after first, divides by 1, so the rate never divides by zero or by a wrapped
  // span.
  const double seconds = (last <= first || span < 2) ? 1.0 : static_cast<double>(span);
  return static_cast<double>(count) / seconds;
}

}  // namespace

// The count must rise before c is read, because the mean below weights the old mean by (c-1)/c.
void fold_actions(ActionStats& s, std::span<const ActionRecord> run) {
  for (const ActionRecord& r : run) {
    ++s.count;
    const double c = static_cast<double>(s.count);
    bump(s.by_kind, std::string(kind_name(r.kind)));
    s.distinct_text_2.insert(r.text_2);
    s.distinct_text_1.insert(r.text_1);
    s.distinct_text_4.insert(r.text_4);
    // Running mean: an old mean of 10 at count 1 and a score of 20 make c 2, so the mean is 0.5*10
    // + 20/2 = 15. At c 1 the old mean gets weight 0, so a fresh summary's starting mean has no
    // effect.
    s.mean_score = (c - 1.0) / c * s.mean_score + r.score / c;
    if (r.score > s.max_score) s.max_score = r.score;
    // The two thresholds are tested independently, so one record can count toward both high_count
    // and critical_count.
    if (r.score >= kHighScore) ++s.high_count;
    if (r.score >= kCriticalScore) ++s.critical_count;
    if (!r.flag) ++s.unflagged_count;
    s.amount_2_total += r.amount_2;
    s.amount_1_total += r.amount_1;
    note_time(s, r.timestamp);
    // The rate is recomputed after every record from the whole span so far, so the value left
    // after the loop matches the final count and span.
    s.rate = rate_of(s.count, s.first_timestamp, s.last_timestamp);
  }
}

ActionStats merge_action_stats(const ActionStats& a, const ActionStats& b) {
  ActionStats result = b;
  result.count = b.count + a.count;
  // Names missing from b start at 0 and take a's count; names present in both are summed.
  for (const auto& [name, n] : a.by_kind) bump(result.by_kind, name, n);
  result.distinct_text_2.insert(a.distinct_text_2.begin(), a.distinct_text_2.end());
  result.distinct_text_1.insert(a.distinct_text_1.begin(), a.distinct_text_1.end());
  result.distinct_text_4.insert(a.distinct_text_4.begin(), a.distinct_text_4.end());
  if (a.max_score > result.max_score) result.max_score = a.max_score;
  result.high_count += a.high_count;
  result.critical_count += a.critical_count;
  result.unflagged_count += a.unflagged_count;
  result.amount_2_total += a.amount_2_total;
  result.amount_1_total += a.amount_1_total;
  result.extra_1 += a.extra_1;
  result.extra_2 += a.extra_2;
  result.extra_3 += a.extra_3;
  result.extra_4 += a.extra_4;
  take_earlier_first(result, a);
  // mean_score, rate and last_timestamp stay b's.
  return result;
}

// Unlike the action fold, it keeps no mean or rate, only the count, totals, distinct sets,
// protocol tallies and time span.
void fold_connections(ConnectionStats& s, std::span<const ConnectionRecord> run) {
  for (const ConnectionRecord& r : run) {
    ++s.count;
    s.amount_1_total += r.amount_1;
    s.amount_2_total += r.amount_2;
    s.distinct_text_1.insert(r.text_1);
    s.distinct_text_3.insert(r.text_3);
    bump(s.by_protocol, std::string(protocol_name(r.protocol)));
    note_time(s, r.timestamp);
  }
}

void fold_clipboard(ClipboardStats& s, std::span<const ClipboardRecord> run) {
  for (const ClipboardRecord& r : run) {
    ++s.count;
    const double c = static_cast<double>(s.count);
    if (r.flag_1) ++s.flag_1_count;
    if (r.flag_2) ++s.flag_2_count;
    bump(s.by_content_type, std::string(content_type_name(r.content_type)));
    bump(s.by_text_1, r.text_1);
    // Same running mean as the action scores: sizes 100 then 300 give 100 and then 0.5*100 + 300/2
    // = 200.
    s.mean_size = (c - 1.0) / c * s.mean_size + static_cast<double>(r.size) / c;
    if (r.size > s.max_size) s.max_size = r.size;
    note_time(s, r.timestamp);
  }
}

// Ignores its records and returns a value-initialized summary.
ClipboardSummary default_summary(std::span<const ClipboardRecord>) { return ClipboardSummary{}; }

void fold_usage(CostStats& s, std::span<const UsageRecord> run) {
  for (const UsageRecord& r : run) {
    if (!r.flag) ++s.unflagged_count;
    note_time(s, r.timestamp);
    s.amount_1_total += r.amount_1;
    s.amount_2_total += r.amount_2;
    s.amount_3_total += r.amount_3;
  }
  // The count is added once, from run.size(), after the loop. An empty run changes nothing.
  s.count += run.size();
}

CostStats merge_cost_stats(const CostStats& a, const CostStats& b) {
  CostStats result = b;
  result.total = b.total + a.total;
  result.amount_1_total = b.amount_1_total + a.amount_1_total;
  result.amount_2_total = b.amount_2_total + a.amount_2_total;
  result.count = b.count + a.count;
  result.unflagged_count = b.unflagged_count + a.unflagged_count;
  // amount_3_total, extra_1, extra_2 and last_timestamp stay b's.
  for (const auto& [key, value] : a.sums_1) result.sums_1[key] += value;
  for (const auto& [key, value] : a.sums_2) result.sums_2[key] += value;
  for (const auto& [key, value] : a.sums_3) result.sums_3[key] += value;
  take_earlier_first(result, a);
  return result;
}

void fold_baseline(BaselineStats& s, std::span<const BaselineRecord> run) {
  for (const BaselineRecord& r : run) note_time(s, r.timestamp);
  // Only the time span and the count change, so an empty run leaves the summary as it is.
  s.count += run.size();
}

BaselineStats merge_baseline_stats(const BaselineStats& a, const BaselineStats& b) {
  BaselineStats result = b;
  result.count = b.count + a.count;
  result.extra_1 = b.extra_1 + a.extra_1;
  // kept_1, kept_2 and last_timestamp stay b's.
  take_earlier_first(result, a);
  return result;
}

}  // namespace kavranel::ai
