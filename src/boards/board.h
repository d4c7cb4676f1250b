// The board types and their three-bit code in the software configuration word.
// Pure; any thread.
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace orvato {

// The position is the type's number.
enum class Board { ridge = 0, summit = 1, summitMax = 2, ridgePlus = 3, summitPlus = 4 };

inline constexpr std::array<Board, 5> allBoards{Board::ridge, Board::summit, Board::summitMax, Board::ridgePlus, Board::summitPlus};

QString boardName(Board board);

struct BoardParse {
    // The board whose name equals text regardless of letter case.
    static std::optional<Board> parseBoard(const QString &text);
};

struct BoardUtils {
    // The type's number in base two, element 0 least significant.
    static std::array<bool, 3> toBitList(Board board);
    // The inverse; nullopt for the numbers 5, 6 and 7, which name no board.
    static std::optional<Board> fromBitList(const std::array<bool, 3> &bits);
};

} // namespace orvato
