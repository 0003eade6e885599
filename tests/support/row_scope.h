// A table row set up afresh, as its test was: the fixture's SetUp runs when
// the row starts and its TearDown when the row ends, even when an assertion
// ends the row early. A fixture with protected SetUp/TearDown names
// RowScope<Fixture> its friend.
#pragma once

template <class Fixture>
class RowScope {
public:
    explicit RowScope(Fixture& fixture) : fixture_(fixture) { fixture_.SetUp(); }
    ~RowScope() { fixture_.TearDown(); }
    RowScope(const RowScope&) = delete;
    RowScope& operator=(const RowScope&) = delete;

private:
    Fixture& fixture_;
};
