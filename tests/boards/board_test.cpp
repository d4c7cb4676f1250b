/*
 * Checks that board names are read in any letter case but refused when unknown, empty or led by a
 * blank, and that a board's three type bits convert to a Board and back, with nullopt for bits
 * that name none.
 */
#include "boards/board.h"

#include <gtest/gtest.h>

using namespace orvato;

namespace {

TEST(BoardParse, AcceptsAnyLetterCaseAndRejectsOtherNames) {
    EXPECT_EQ(BoardParse::parseBoard(QStringLiteral("SUMMITMAX")), Board::summitMax);
    EXPECT_EQ(BoardParse::parseBoard(QStringLiteral("ridgeplus")), Board::ridgePlus);
    EXPECT_EQ(BoardParse::parseBoard(QStringLiteral("Ridge")), Board::ridge);
    EXPECT_EQ(BoardParse::parseBoard(QStringLiteral("plateau")), std::nullopt);
    EXPECT_EQ(BoardParse::parseBoard(QStringLiteral(" summit")), std::nullopt);
    EXPECT_EQ(BoardParse::parseBoard(QString()), std::nullopt);
}

TEST(BoardUtils, TypeBitsRoundTripForEveryBoard) {
    for (Board b : allBoards) EXPECT_EQ(BoardUtils::fromBitList(BoardUtils::toBitList(b)), b) << boardName(b).toStdString();
    // The first bit is the lowest: {false, true, false} counts as 2, {false, false, true} as 4 and
    // ridgePlus, {true, true, false}, as 3.
    EXPECT_EQ(BoardUtils::toBitList(Board::summitMax), (std::array<bool, 3>{false, true, false}));
    EXPECT_EQ(BoardUtils::toBitList(Board::summitPlus), (std::array<bool, 3>{false, false, true}));
    EXPECT_EQ(BoardUtils::fromBitList({true, true, false}), Board::ridgePlus);
}

TEST(BoardUtils, NumbersFiveToSevenNameNoBoard) {
    EXPECT_EQ(BoardUtils::fromBitList({true, false, true}), std::nullopt);
    EXPECT_EQ(BoardUtils::fromBitList({false, true, true}), std::nullopt);
    EXPECT_EQ(BoardUtils::fromBitList({true, true, true}), std::nullopt);
}

} // namespace
