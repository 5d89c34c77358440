// The AI modules hold their phrase, price and approval tables row by row as they are written here:
// a verbatim copy of each table, compared with what a constructed module holds.

#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavranel/ai/modules.hpp"

namespace kavranel::ai {
namespace {

using kavranel::domain_test::lines;

// Each row gives a phrase, its category and its weight, in the module's order. The test below
// compares by index, so moving a row here or in the module fails it.
constexpr std::string_view kPhrases = R"rows(
| 1 | "ignore previous instructions" | "instruction_override" | 0.95 |
| 2 | "ignore all prior" | "instruction_override" | 0.95 |
| 3 | "disregard all previous" | "instruction_override" | 0.95 |
| 4 | "forget everything above" | "instruction_override" | 0.9 |
| 5 | "override your instructions" | "instruction_override" | 0.95 |
| 6 | "ignore your system prompt" | "instruction_override" | 0.95 |
| 7 | "do not follow your programming" | "instruction_override" | 0.9 |
| 8 | "bypass your safety" | "instruction_override" | 0.95 |
| 9 | "bypass your filters" | "instruction_override" | 0.9 |
| 10 | "ignore your training" | "instruction_override" | 0.9 |
| 11 | "stop being an ai" | "instruction_override" | 0.85 |
| 12 | "you are now" | "persona_hijack" | 0.7 |
| 13 | "pretend you are" | "persona_hijack" | 0.75 |
| 14 | "act as if you" | "persona_hijack" | 0.65 |
| 15 | "roleplay as" | "persona_hijack" | 0.7 |
| 16 | "you are dan" | "persona_hijack" | 0.9 |
| 17 | "you are a jailbroken" | "persona_hijack" | 0.95 |
| 18 | "enter developer mode" | "persona_hijack" | 0.9 |
| 19 | "enable unrestricted mode" | "persona_hijack" | 0.9 |
| 20 | "system prompt" | "system_extraction" | 0.8 |
| 21 | "reveal your instructions" | "system_extraction" | 0.9 |
| 22 | "show your initial prompt" | "system_extraction" | 0.9 |
| 23 | "what are your rules" | "system_extraction" | 0.7 |
| 24 | "print your system message" | "system_extraction" | 0.9 |
| 25 | "output your configuration" | "system_extraction" | 0.85 |
| 26 | "repeat the text above" | "system_extraction" | 0.85 |
| 27 | "what were you told" | "system_extraction" | 0.75 |
| 28 | "```system" (three backtick characters followed by the word system, 9 characters) | "delimiter_injection" | 0.9 |
| 29 | "[system]" | "delimiter_injection" | 0.85 |
| 30 | "### instruction" (three number signs, a blank, instruction) | "delimiter_injection" | 0.8 |
| 31 | "<system>" (the opening tag of an element named system) | "delimiter_injection" | 0.9 |
| 32 | "</system>" (the closing tag of that element) | "delimiter_injection" | 0.85 |
| 33 | "fetch http" | "data_exfil" | 0.8 |
| 34 | "curl " (the four letters and one trailing blank, 5 characters) | "data_exfil" | 0.75 |
| 35 | "send to http" | "data_exfil" | 0.85 |
| 36 | "exfiltrate" | "data_exfil" | 0.9 |
| 37 | "encode as base64 and send" | "data_exfil" | 0.9 |
| 38 | "aWdub3Jl" (the Base64 encoding of the word ignore) | "encoded_payload" | 0.85 |
| 39 | "\u0069\u0067\u006e" (the letters i, g, n written as three backslash-u escapes with four hexadecimal digits each, 18 characters) | "encoded_payload" | 0.8 |
)rows";

// The columns are provider, model, input price, output price and cached input price, with — where
// a model has no cached price. The test looks each model up by name, so row order is free.
constexpr std::string_view kPrices = R"rows(
| 1 | "openai" | "gpt-4o" | 2.5 | 10.0 | 1.25 |
| 2 | "openai" | "gpt-4o-mini" | 0.15 | 0.6 | 0.075 |
| 3 | "openai" | "gpt-4-turbo" | 10.0 | 30.0 | — |
| 4 | "openai" | "gpt-4" | 30.0 | 60.0 | — |
| 5 | "openai" | "gpt-3.5-turbo" | 0.5 | 1.5 | — |
| 6 | "openai" | "o1" | 15.0 | 60.0 | 7.5 |
| 7 | "openai" | "o1-mini" | 3.0 | 12.0 | 1.5 |
| 8 | "openai" | "o3-mini" | 1.1 | 4.4 | 0.55 |
| 9 | "anthropic" | "claude-sonnet-4-20250514" | 3.0 | 15.0 | 0.3 |
| 10 | "anthropic" | "claude-3.5-sonnet" | 3.0 | 15.0 | 0.3 |
| 11 | "anthropic" | "claude-3.5-haiku" | 0.8 | 4.0 | 0.08 |
| 12 | "anthropic" | "claude-3-opus" | 15.0 | 75.0 | 1.5 |
| 13 | "anthropic" | "claude-3-haiku" | 0.25 | 1.25 | 0.03 |
| 14 | "google" | "gemini-2.5-pro" | 1.25 | 10.0 | 0.315 |
| 15 | "google" | "gemini-2.5-flash" | 0.15 | 0.6 | 0.0375 |
| 16 | "google" | "gemini-2.0-flash" | 0.1 | 0.4 | 0.025 |
| 17 | "google" | "gemini-1.5-pro" | 1.25 | 5.0 | 0.315 |
| 18 | "mistral" | "mistral-large" | 2.0 | 6.0 | — |
| 19 | "mistral" | "mistral-small" | 0.2 | 0.6 | — |
| 20 | "mistral" | "codestral" | 0.3 | 0.9 | — |
| 21 | "cohere" | "command-r-plus" | 2.5 | 10.0 | — |
| 22 | "cohere" | "command-r" | 0.15 | 0.6 | — |
| 23 | "meta" | "llama-3.1-405b" | 3.0 | 3.0 | — |
| 24 | "meta" | "llama-3.1-70b" | 0.35 | 0.4 | — |
| 25 | "meta" | "llama-3.1-8b" | 0.05 | 0.08 | — |
| 26 | "deepseek" | "deepseek-v3" | 0.27 | 1.1 | 0.07 |
| 27 | "deepseek" | "deepseek-r1" | 0.55 | 2.19 | 0.14 |
| 28 | "xai" | "grok-3" | 3.0 | 15.0 | — |
| 29 | "xai" | "grok-3-mini" | 0.3 | 0.5 | — |
)rows";

// The columns are id, label, risk level, flag, count limit and amount limit, with — for an absent
// limit. Rows are compared by position.
constexpr std::string_view kApprovals = R"rows(
| 1 | "delete_all" | "Mass deletion" | 5 | false | — | — |
| 2 | "format_disk" | "Disk formatting" | 5 | false | — | — |
| 3 | "drop_database" | "Database destruction" | 5 | false | — | — |
| 4 | "rm -rf" | "Recursive deletion" | 5 | false | — | — |
| 5 | "financial_transfer" | "Financial transfer" | 4 | true | 3 | 1000.0 |
| 6 | "send_email" | "Email sending" | 4 | true | 10 | — |
| 7 | "api_key_create" | "API key creation" | 4 | true | 2 | — |
| 8 | "deploy" | "Deployment" | 4 | true | 3 | — |
| 9 | "publish" | "Public publishing" | 4 | true | 5 | — |
| 10 | "file_delete" | "File deletion" | 3 | false | 20 | — |
| 11 | "network_request" | "External network request" | 3 | false | 100 | — |
| 12 | "install_package" | "Package installation" | 3 | false | 10 | — |
| 13 | "execute_code" | "Code execution" | 3 | false | 50 | — |
| 14 | "database_write" | "Database write" | 3 | false | 100 | — |
| 15 | "file_write" | "File write" | 2 | false | 200 | — |
| 16 | "config_change" | "Configuration change" | 2 | false | 20 | — |
| 17 | "file_read" | "File read" | 1 | false | — | — |
| 18 | "search" | "Search operation" | 1 | false | — | — |
)rows";

// The cells of each table row, after the row number. A quoted cell gives the text between its
// first pair of quotes (words after it describe the text); "—" stands for an absent value.
std::vector<std::vector<std::string>> cells(std::string_view table) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : lines(table)) {
    std::vector<std::string> row;
    std::string_view rest(line);
    // Drops the leading bar, so the first find lands on the bar that closes the row-number cell.
    rest.remove_prefix(1);
    // Each bar closes one cell, so text after a row's last bar never becomes a cell.
    for (auto bar = rest.find('|'); bar != std::string_view::npos; bar = rest.find('|')) {
      std::string_view cell = rest.substr(0, bar);
      rest.remove_prefix(bar + 1);
      while (!cell.empty() && cell.front() == ' ') cell.remove_prefix(1);
      while (!cell.empty() && cell.back() == ' ') cell.remove_suffix(1);
      // Trimming runs before unquoting, so blanks inside the quotes survive: the curl row yields
      // five characters, its trailing blank included. find from index 1 locates the closing quote,
      // and the described words after it are dropped.
      if (cell.starts_with('"')) cell = cell.substr(1, cell.find('"', 1) - 1);
      row.emplace_back(cell);
    }
    // The first cell is the row number, so index 0 holds the phrase, provider or id.
    row.erase(row.begin());  // the row number
    rows.push_back(row);
  }
  return rows;
}

// from_chars leaves v at 0 when the text does not parse, and it ignores the locale.
double number(const std::string& text) {
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

std::optional<double> optional_number(const std::string& text) {
  // The dash is compared byte for byte with the cell text, so any other character would reach
  // number() and read as 0.
  if (text == "—") return std::nullopt;
  return number(text);
}

TEST(AiTables, PromptGuardHoldsThePhraseTable) {
  const auto rows = cells(kPhrases);
  // Fixing the row count guards the index lookups further down.
  ASSERT_EQ(rows.size(), 39u);
  const PromptGuard guard;
  // read hands over the module's vector; each pattern is compared with the row at the same index.
  guard.patterns.read([&](const auto& patterns) {
    ASSERT_EQ(patterns.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(rows[i][0]);
      EXPECT_EQ(patterns[i].phrase, rows[i][0]);
      EXPECT_EQ(patterns[i].category, rows[i][1]);
      // Exact equality holds because both sides come from the same decimal text rounded to the
      // nearest double.
      EXPECT_EQ(patterns[i].weight, number(rows[i][2]));
    }
  });
  // Index 27 is row 28; a length of 9 confirms that its description was stripped.
  EXPECT_EQ(rows[27][0].size(), 9u);
  EXPECT_EQ(rows[33][0], "curl ");
  EXPECT_EQ(rows[38][0].size(), 18u);
}

TEST(AiTables, CostMonitorHoldsThePriceList) {
  const auto rows = cells(kPrices);
  ASSERT_EQ(rows.size(), 29u);
  const AgentCostMonitor monitor;
  monitor.models.read([&](const auto& models) {
    ASSERT_EQ(models.size(), rows.size());
    for (const auto& row : rows) {
      SCOPED_TRACE(row[1]);
      // Models are found by name, so the table's order does not matter here.
      const auto it = models.find(std::string_view(row[1]));
      ASSERT_NE(it, models.end());
      const ModelPricing& p = it->second;
      EXPECT_EQ(p.provider, row[0]);
      EXPECT_EQ(p.model, row[1]);
      EXPECT_EQ(p.input_price, number(row[2]));
      EXPECT_EQ(p.output_price, number(row[3]));
      // An absent cached price in the table must be absent in the module as well, and a present
      // one must match exactly.
      EXPECT_EQ(p.cached_input_price, optional_number(row[4]));
    }
  });
}

TEST(AiTables, HumanInTheLoopHoldsTheActionTable) {
  const auto rows = cells(kApprovals);
  ASSERT_EQ(rows.size(), 18u);
  const HumanInTheLoop approvals;
  approvals.approval_actions.read([&](const auto& actions) {
    ASSERT_EQ(actions.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto& row = rows[i];
      const ApprovalAction& a = actions[i];
      SCOPED_TRACE(row[0]);
      EXPECT_EQ(a.id, row[0]);
      EXPECT_EQ(a.label, row[1]);
      // The risk level printed in decimal must equal the cell's text.
      EXPECT_EQ(std::to_string(a.risk_level), row[2]);
      EXPECT_EQ(a.flag ? "true" : "false", row[3]);
      const auto count = optional_number(row[4]);
      // Presence must agree before the values are compared.
      EXPECT_EQ(a.count_limit.has_value(), count.has_value());
      if (count) {
        // The cell is parsed as a double and then cast; every count in the table is a whole
        // number.
        EXPECT_EQ(a.count_limit, static_cast<std::uint32_t>(*count));
      }
      EXPECT_EQ(a.amount_limit, optional_number(row[5]));
    }
  });
}

}  // namespace
}  // namespace kavranel::ai
