/*
 * Converts board types to and from their names and three-bit codes.
 */
#include "boards/board.h"

namespace orvato {

QString boardName(Board board) {
    switch (board) {
    case Board::ridge: return QStringLiteral("ridge");
    case Board::summit: return QStringLiteral("summit");
    case Board::summitMax: return QStringLiteral("summitMax");
    case Board::ridgePlus: return QStringLiteral("ridgePlus");
    case Board::summitPlus: return QStringLiteral("summitPlus");
    }
    return QString();
}

std::optional<Board> BoardParse::parseBoard(const QString &text) {
    // Compares with boardName, so parsing and naming cannot drift apart.
    for (Board b : allBoards)
        if (boardName(b).compare(text, Qt::CaseInsensitive) == 0) return b;
    return std::nullopt;
}

std::array<bool, 3> BoardUtils::toBitList(Board board) {
    const int n = int(board);
    // summitMax is 2, giving {false, true, false}.
    return {(n & 1) != 0, (n & 2) != 0, (n & 4) != 0};
}

std::optional<Board> BoardUtils::fromBitList(const std::array<bool, 3> &bits) {
    const int n = (bits[0] ? 1 : 0) | (bits[1] ? 2 : 0) | (bits[2] ? 4 : 0);
    // {true, false, true} is 5 and gives nullopt. The cast relies on the numbers running from 0
    // without gaps.
    if (n >= int(allBoards.size())) return std::nullopt;
    return Board(n);
}

} // namespace orvato
