// What the rows of a table test share: each carries a `name`, which names
// its test and stands for the row wherever gtest prints it.
#pragma once

#include <concepts>
#include <ostream>
#include <string>

namespace table_rows {

// gtest looks for a PrintTo beside the row's type: bring it there with
// `using table_rows::PrintTo;` in the namespace of the rows.
template <typename Row>
requires std::convertible_to<decltype(Row::name), std::string>
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}

// INSTANTIATE_TEST_SUITE_P's last argument: each test named after its row.
inline constexpr auto by_name = [](const auto& info) { return std::string(info.param.name); };

}  // namespace table_rows
