// The adapter kinds of the traits table (serial/adapter_kind.h) for the
// tests' tables. A test that runs the same work on every kind takes
// EveryModelledAdapter(); a test that expects something different of each
// kind names its rows by the kind's name and checks with
// ExpectRowForEveryKind that the table has no kind it forgot.
#pragma once

#include "serial/adapter_kind.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

// The kind's name of a KORVANO_BOARD_ADAPTER text ("ch340:0.5,unnamed" ->
// "ch340").
inline std::string AdapterKindName(const std::string& text) { return text.substr(0, text.find_first_of(":,")); }

// The names of the kinds the virtual board models, in the table's order,
// then the extra texts (variants such as "ftdi,locked").
inline std::vector<std::string> EveryModelledAdapter(std::initializer_list<const char*> extra = {})
{
    std::vector<std::string> texts;
    for (const AdapterTraits& t : AdapterTable())
        if (t.modelled) texts.emplace_back(t.name);
    texts.insert(texts.end(), extra.begin(), extra.end());
    return texts;
}

// The same with ",unnamed" after each adapter's name (the tools are not told
// the kind); the PC's own port has no such variant.
inline std::vector<std::string> EveryUnnamedAdapter()
{
    std::vector<std::string> texts;
    for (const AdapterTraits& t : AdapterTable())
        if (t.modelled && t.usb) texts.push_back(std::string(t.name) + ",unnamed");
    return texts;
}

// Fails for each kind of the table that none of a test's row texts names:
// each the board models, or each of which the filter holds.
inline void ExpectRowForEveryKind(const std::vector<std::string>& texts,
                                  bool (*which)(const AdapterTraits&) = nullptr)
{
    for (const AdapterTraits& t : AdapterTable()) {
        if (which ? !which(t) : !t.modelled) continue;
        bool found = false;
        for (const std::string& text : texts) found = found || AdapterKindName(text) == t.name;
        EXPECT_TRUE(found) << "the test's table has no row for the adapter kind " << t.name;
    }
}
