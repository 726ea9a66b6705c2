/*
 * Keeps the text as UTF-8 but gives every offset and range in UTF-16 units. byteAt and
 * offsetAtByte convert between the two by walking from whichever is nearest: the start, the end,
 * or the place found last, which is cached in knownOffset_/knownByte_. Character and word stops
 * come from ICU break iterators run over a stretch of bytes around the place, and over the whole
 * text when an edge of the stretch leaves the answer in doubt. Every change of the text goes
 * through apply, which updates the length, the validity, the cached place, lastSplice and the
 * revision. replace records undo steps, merging consecutive typing, and undo and redo replay those
 * steps through apply.
 */
#include "platform/uikit/TextEditingModel.h"

#include <algorithm>
#include <memory>
#include <optional>

#include <glib.h>
#include <unicode/brkiter.h>
#include <unicode/rbbi.h>
#include <unicode/unistr.h>

namespace platform {

// Counts one unit per lead byte, and two for lead bytes of 0xF0 and above, skipping continuation
// bytes. For example, "a€😀" (1+3+4 bytes) gives 1+1+2 = 4.
std::size_t utf16Length(const std::string& text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80) continue; // continuation byte
        units += c >= 0xF0 ? 2 : 1;       // four-byte sequences are surrogate pairs
    }
    return units;
}

// Steps whole characters by their lead byte until the count reaches the offset, so an offset
// between the two units of a pair lands after the four-byte character: offset 1 in "😀x" gives byte
// 4. The clamp keeps a truncated last sequence from reaching past the size.
std::size_t byteOffsetForUtf16(const std::string& text, std::size_t utf16Offset) {
    std::size_t units = 0, i = 0;
    while (i < text.size() && units < utf16Offset) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        units += len == 4 ? 2 : 1;
        i += len;
    }
    return std::min(i, text.size());
}

namespace {

bool continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The bytes of a character from its first one, and its UTF-16 units.
std::size_t characterBytes(char lead) {
    const auto c = static_cast<unsigned char>(lead);
    return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
}

// What the breakers are shown around a place: a character as a person sees it, and a word, end
// well inside this many bytes either way but in texts made to be odd; those are looked at whole.
constexpr std::size_t kCharacterReach = 1024;
constexpr std::size_t kWordReach = 4096;

// Keeps at most this many steps: a day of typing is not kept for undo.
constexpr std::size_t kHistoryLimit = 500;

// Builds a root-locale ICU iterator, for words or for user-perceived characters, and returns null
// when ICU fails. Callers then fall back: wordSegments yields no segments, and characterBoundary
// steps single units.
std::unique_ptr<icu::BreakIterator> breaker(const icu::UnicodeString& text, bool words) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        words ? icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status)
              : icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return nullptr;
    it->setText(text);
    return it;
}

// The word segments of a text: each boundary with whether the segment ending there is a word.
std::vector<std::pair<std::size_t, bool>> wordSegments(const std::string& text) {
    // The boundaries are indices into this UTF-16 string, so they are UTF-16 offsets, not bytes.
    const icu::UnicodeString string = icu::UnicodeString::fromUTF8(text);
    std::vector<std::pair<std::size_t, bool>> out;
    auto it = breaker(string, true);
    if (!it) return out;
    for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next())
        out.emplace_back(static_cast<std::size_t>(b), it->getRuleStatus() != UBRK_WORD_NONE);
    return out;
}

} // namespace

// Walks back character by character (each step lands on a lead byte) or forward, then caches the
// result. Asking for 10003 just after 10000 was found costs three characters, not a walk from the
// start.
std::size_t TextEditingModel::byteAt(std::size_t offset) const {
    if (!valid_) return byteOffsetForUtf16(text_, offset);
    offset = std::min(offset, length_);
    std::size_t u = 0, b = 0;
    const auto distance = [offset](std::size_t at) { return at > offset ? at - offset : offset - at; };
    if (distance(length_) < distance(u)) u = length_, b = text_.size();
    if (distance(knownOffset_) < distance(u)) u = knownOffset_, b = knownByte_;
    // Walking back can pass below an offset that lies inside a pair. The forward loop then steps
    // over the whole pair, matching byteOffsetForUtf16.
    while (u > offset && b > 0) {
        do
            --b;
        while (b > 0 && continuation(text_[b]));
        u -= characterBytes(text_[b]) == 4 ? 2 : 1;
    }
    // Forward, as counting from the start does: an offset inside a pair of units is after it.
    while (u < offset && b < text_.size()) {
        const std::size_t bytes = characterBytes(text_[b]);
        u += bytes == 4 ? 2 : 1;
        b += bytes;
    }
    b = std::min(b, text_.size());
    knownOffset_ = u;
    knownByte_ = b;
    return b;
}

// The same walk, keyed on bytes. A byte inside a character comes out at the character's end
// because the forward loop steps whole characters: byte 2 of "😀" gives offset 2.
std::size_t TextEditingModel::offsetAtByte(std::size_t byte) const {
    byte = std::min(byte, text_.size());
    // Text that is not valid UTF-8 is counted from the start on every call, and the cache is left
    // alone.
    if (!valid_) return utf16Length(text_.substr(0, byte));
    std::size_t u = 0, b = 0;
    const auto distance = [byte](std::size_t at) { return at > byte ? at - byte : byte - at; };
    if (distance(text_.size()) < distance(b)) u = length_, b = text_.size();
    if (distance(knownByte_) < distance(b)) u = knownOffset_, b = knownByte_;
    while (b > byte) {
        do
            --b;
        while (b > 0 && continuation(text_[b]));
        u -= characterBytes(text_[b]) == 4 ? 2 : 1;
    }
    while (b < byte) {
        const std::size_t bytes = characterBytes(text_[b]);
        u += bytes == 4 ? 2 : 1;
        b += bytes;
    }
    if (b <= text_.size()) {
        knownOffset_ = u;
        knownByte_ = b;
    }
    return u;
}

// The edges are clamped to the text and moved off continuation bytes (the start backwards, the end
// forwards) so the stretch holds whole sequences. fromOffset shifts offsets found inside the
// stretch back into offsets of the text.
TextEditingModel::Stretch TextEditingModel::stretchAround(std::size_t at, std::size_t reach) const {
    Stretch s;
    s.from = at > reach ? at - reach : 0;
    while (s.from > 0 && continuation(text_[s.from]))
        --s.from;
    s.to = std::min(text_.size(), at + reach);
    while (s.to < text_.size() && continuation(text_[s.to]))
        ++s.to;
    s.fromOffset = offsetAtByte(s.from);
    return s;
}

void TextEditingModel::setText(std::string text) {
    // The whole old text counts as replaced, so the old size must be read before the move.
    lastSplice_ = {0, text_.size(), text.size()};
    text_ = std::move(text);
    length_ = utf16Length(text_);
    valid_ = g_utf8_validate(text_.data(), static_cast<gssize>(text_.size()), nullptr);
    // Old byte places mean nothing in the new text, so the cache restarts at the start.
    knownOffset_ = knownByte_ = 0;
    ++revision_;
    anchor_ = caret_ = length_;
    goalX_.reset();
    undo_.clear();
    redo_.clear();
    typingContinues_ = false;
}

NSRange TextEditingModel::selectedRange() const {
    // The anchor and caret may come in either order: anchor 7 with caret 3 gives {3, 4}.
    const std::size_t start = std::min(anchor_, caret_);
    return {start, std::max(anchor_, caret_) - start};
}

std::string TextEditingModel::selectedText() const {
    const NSRange r = selectedRange();
    const std::size_t b0 = byteAt(r.location);
    return text_.substr(b0, byteAt(r.location + r.length) - b0);
}

std::size_t TextEditingModel::characterBoundary(std::size_t offset, bool forward) const {
    offset = std::min(offset, length_);
    if (forward ? offset == length_ : offset == 0) return offset;
    // The search runs over about 1 KiB around the offset instead of the whole text.
    if (valid_) {
        // The characters around the offset; the whole text only when one reaches past them.
        const Stretch s = stretchAround(byteAt(offset), kCharacterReach);
        const icu::UnicodeString part = icu::UnicodeString::fromUTF8(
            icu::StringPiece(text_.data() + s.from, static_cast<int32_t>(s.to - s.from)));
        if (auto it = breaker(part, false)) {
            // Both part's indices and fromOffset are UTF-16, so this is the offset within the
            // stretch.
            const auto local = static_cast<int32_t>(offset - s.fromOffset);
            const int32_t next = forward ? it->following(local) : it->preceding(local);
            const bool atStart = next == 0 && s.from == 0,
                       atEnd = next == part.length() && s.to == text_.size();
            // A boundary at an edge of the stretch may only be where the stretch was cut. It is
            // trusted only where that edge is also the text's edge; otherwise the whole text is
            // searched.
            if (next != icu::BreakIterator::DONE && ((next > 0 && next < part.length()) || atStart || atEnd))
                return s.fromOffset + static_cast<std::size_t>(next);
        }
    }
    const icu::UnicodeString string = icu::UnicodeString::fromUTF8(text_);
    auto it = breaker(string, false);
    // With no iterator at all, the caret moves a single unit, clamped to the text.
    if (!it) return forward ? std::min(offset + 1, length_) : (offset ? offset - 1 : 0);
    const int32_t next =
        forward ? it->following(static_cast<int32_t>(offset)) : it->preceding(static_cast<int32_t>(offset));
    if (next == icu::BreakIterator::DONE) return forward ? length_ : 0;
    return static_cast<std::size_t>(next);
}

// before is the boundary strictly before the offset, and after is the one that follows it. If
// after equals the offset, the offset was already a boundary. For a pair at 0..2, offset 1 gives
// before 0 and after 2, so it snaps to 0, or to 2 when forward.
std::size_t TextEditingModel::snap(std::size_t offset, bool forward) const {
    offset = std::min(offset, length_);
    if (offset == 0 || offset == length_) return offset;
    // An offset inside a character (a surrogate pair, an emoji sequence) goes to its start, or
    // to its end when `forward`.
    const std::size_t before = characterBoundary(offset, false);
    const std::size_t after = characterBoundary(before, true);
    if (after == offset) return offset;
    return forward ? after : before;
}

void TextEditingModel::setSelectedRange(NSRange range) {
    // The start snaps back and the end snaps forward, so a range that covers part of a character
    // grows to take it whole. The max keeps the end from falling before the start.
    const std::size_t start = snap(range.location, false);
    const std::size_t end =
        range.length == 0 ? start : snap(std::min(range.location + range.length, length_), true);
    select(start, std::max(start, end));
}

// Any selection change drops the vertical goal and ends typing merges. move restores the goal
// itself.
void TextEditingModel::select(std::size_t anchor, std::size_t caret) {
    anchor_ = std::min(anchor, length_);
    caret_ = std::min(caret, length_);
    goalX_.reset();
    typingContinues_ = false;
}

void TextEditingModel::selectAll() {
    select(0, length_);
}

// Looks at every word segment of the whole text. With no segments, as in empty text, the caret
// collapses at the offset.
void TextEditingModel::selectWordAt(std::size_t offset) {
    offset = std::min(offset, length_);
    std::size_t start = 0;
    std::pair<std::size_t, std::size_t> chosen{offset, offset};
    bool chosenIsWord = false;
    for (const auto& [end, word] : wordSegments(text_)) {
        // The segment holding the offset; at a boundary between two, a word wins.
        const bool holds = offset >= start && (offset < end || (offset == end && end == length_));
        // In "hi, you" at offset 2, "hi" ends there and is a word, so it is chosen. The ","
        // segment that holds 2 is then passed over.
        const bool touches = offset == end && word && !chosenIsWord;
        if ((holds && !chosenIsWord) || touches) {
            chosen = {start, end};
            chosenIsWord = word;
        }
        start = end;
    }
    select(chosen.first, chosen.second);
}

std::size_t TextEditingModel::wordBoundary(std::size_t offset, bool forward) const {
    // Forward: the end of the next word; backward: the start of the word before. Looked for in
    // the words around the offset, then, when none ends (or starts) inside them, in the whole text.
    offset = std::min(offset, length_);
    if (valid_) {
        // Segment ends here are UTF-16 offsets within part, which is why local and partLength are
        // measured in units.
        const Stretch s = stretchAround(byteAt(offset), kWordReach);
        const std::string part = text_.substr(s.from, s.to - s.from);
        const std::size_t local = offset - s.fromOffset, partLength = utf16Length(part);
        std::size_t start = 0;
        std::optional<std::size_t> before;
        bool cut = false;
        for (const auto& [end, word] : wordSegments(part)) {
            if (word && forward && end > local) {
                // A word cut by the stretch's end may go on past it.
                cut = end == partLength && s.to < text_.size();
                if (!cut) return s.fromOffset + end;
                break;
            }
            if (word && !forward && start < local) before = start;
            start = end;
        }
        // A word starting where the stretch does may have begun before it.
        if (!forward && before && (*before > 0 || s.from == 0)) return s.fromOffset + *before;
        if (!forward && !before && s.from == 0) return 0;
        // Forward with no word ahead: if the stretch reaches the text's end, nothing lies beyond
        // it.
        if (forward && !cut && s.to == text_.size()) return length_;
    }
    // With no word in that direction, the result is the text's end or start.
    std::size_t start = 0, found = forward ? length_ : 0;
    for (const auto& [end, word] : wordSegments(text_)) {
        if (word && forward && end > offset) return end;
        if (word && !forward && start < offset) found = start;
        start = end;
    }
    return found;
}

std::pair<std::size_t, std::size_t> TextEditingModel::logicalLine(std::size_t offset) const {
    const std::size_t byte = byteAt(offset);
    // Searching back from byte-1 puts a caret just after a newline at the start of its line. In
    // "ab\ncd", offset 3 gives {3, 5} and offset 2 gives {0, 2}, the newline belonging to neither
    // line.
    const std::size_t before = byte == 0 ? std::string::npos : text_.rfind('\n', byte - 1);
    const std::size_t after = text_.find('\n', byte);
    const std::size_t startByte = before == std::string::npos ? 0 : before + 1;
    const std::size_t endByte = after == std::string::npos ? text_.size() : after;
    const std::size_t start = offsetAtByte(startByte);
    return {start, offsetAtByte(endByte)};
}

void TextEditingModel::move(TextMove move, bool extend, const TextLines* lines) {
    const NSRange selection = selectedRange();
    std::size_t head = caret_;
    const bool vertical = move == TextMove::lineUp || move == TextMove::lineDown;
    // Any move other than up or down forgets the column that those moves kept.
    if (!vertical) goalX_.reset();
    if (!extend && selection.length > 0 &&
        (move == TextMove::characterBackward || move == TextMove::characterForward)) {
        // An arrow collapses a selection to its side first.
        head =
            move == TextMove::characterBackward ? selection.location : selection.location + selection.length;
    } else {
        switch (move) {
        case TextMove::characterBackward:
        case TextMove::characterForward:
            head = characterBoundary(head, move == TextMove::characterForward);
            break;
        case TextMove::wordBackward:
        case TextMove::wordForward:
            head = wordBoundary(head, move == TextMove::wordForward);
            break;
        case TextMove::lineStart:
            // With displayed lines, Home and End follow the wrapping; without them, they follow
            // newlines.
            head = lines ? lines->lineAt(head).first : logicalLine(head).first;
            break;
        case TextMove::lineEnd:
            head = lines ? lines->lineAt(head).second : logicalLine(head).second;
            break;
        case TextMove::textStart:
            head = 0;
            break;
        case TextMove::textEnd:
            head = length_;
            break;
        case TextMove::lineUp:
        case TextMove::lineDown: {
            const int direction = move == TextMove::lineDown ? 1 : -1;
            if (lines) {
                // The goal is measured once, on the first of a run of vertical moves, so passing a
                // short line does not lose the column.
                if (!goalX_) goalX_ = lines->caretX(head);
                const auto target = lines->offsetOnLine(head, direction, *goalX_);
                // When there is no line above or below, the caret goes to the text's start or end.
                head = target ? snap(*target, false) : direction > 0 ? length_ : 0;
                break;
            }
            // By the text's own lines, keeping the column (in UTF-16 units) where the line allows.
            const auto [start, end] = logicalLine(head);
            // The column counts units from the line's start: head 5 in a line starting at 2 gives
            // 3. If the previous line is {0, 1}, min(0+3, 1) puts the caret at 1.
            if (!goalX_) goalX_ = static_cast<double>(head - start);
            const auto column = static_cast<std::size_t>(*goalX_);
            if (direction < 0) {
                if (start == 0) {
                    head = 0;
                    break;
                }
                const auto previous = logicalLine(start - 1);
                head = std::min(previous.first + column, previous.second);
            } else {
                if (end >= length_) {
                    head = length_;
                    break;
                }
                const auto next = logicalLine(end + 1);
                head = std::min(next.first + column, next.second);
            }
            // A column can land inside a pair or an emoji sequence, so the caret goes back to the
            // character's start.
            head = snap(head, false);
            break;
        }
        }
    }
    // select clears goalX_, so the goal is saved here and put back only for vertical moves.
    const auto goal = goalX_;
    select(extend ? anchor_ : head, head);
    if (vertical) goalX_ = goal;
}

NSRange TextEditingModel::rangeToDelete(bool forward) const {
    const NSRange selection = selectedRange();
    if (selection.length > 0) return selection;
    // At the text's end, forward returns the caret itself and the range is empty, as it is at the
    // start backwards.
    const std::size_t other = characterBoundary(caret_, forward);
    const std::size_t start = std::min(other, caret_);
    return {start, std::max(other, caret_) - start};
}

// Counts the units actually removed from the bytes. byteAt clamps, and may carry an offset inside
// a pair past the pair.
void TextEditingModel::apply(std::size_t location, std::size_t removedLength, const std::string& inserted) {
    const std::size_t b0 = byteAt(location);
    const std::size_t b1 = byteAt(location + removedLength);
    const std::size_t removedUnits = utf16Length(text_.substr(b0, b1 - b0)),
                      insertedUnits = utf16Length(inserted);
    // Taken before the text changes, while the cached place still describes the old bytes.
    const std::size_t at = offsetAtByte(b0);
    text_.replace(b0, b1 - b0, inserted);
    lastSplice_ = {b0, b1 - b0, inserted.size()};
    length_ = length_ - removedUnits + insertedUnits;
    // Validity is checked only on the inserted bytes. Once false, it stays false until setText.
    valid_ = valid_ && g_utf8_validate(inserted.data(), static_cast<gssize>(inserted.size()), nullptr);
    // What follows the change has moved: the place known is the end of what was put in.
    knownOffset_ = at + insertedUnits;
    knownByte_ = b0 + inserted.size();
    ++revision_;
}

void TextEditingModel::replace(NSRange range, const std::string& replacement, TextEditKind kind) {
    const std::size_t start = std::min(range.location, length_);
    const std::size_t end = std::min(start + range.length, length_);
    const std::size_t b0 = byteAt(start), b1 = byteAt(end);
    // Merges only an insertion made while typing continues, right where the last typing step's
    // text ends. Typing "a" at 5 and then "b" at 6 makes one step inserting "ab" that undo removes
    // at once. Typing over a selection starts a new step.
    const bool continues = kind == TextEditKind::typing && typingContinues_ && start == end &&
                           !undo_.empty() && undo_.back().kind == TextEditKind::typing &&
                           undo_.back().location + utf16Length(undo_.back().inserted) == start;
    if (continues) {
        undo_.back().inserted += replacement;
    } else {
        // The removed text is copied before apply overwrites it. Past kHistoryLimit steps, the
        // oldest is dropped.
        undo_.push_back({start, text_.substr(b0, b1 - b0), replacement, anchor_, caret_, kind});
        if (undo_.size() > kHistoryLimit) undo_.erase(undo_.begin());
    }
    redo_.clear();
    apply(start, end - start, replacement);
    const std::size_t after = start + utf16Length(replacement);
    select(after, after);
    // Set after select, which clears it.
    typingContinues_ = kind == TextEditKind::typing;
}

std::optional<TextEditingModel::Change> TextEditingModel::undoChange() const {
    if (undo_.empty()) return std::nullopt;
    const Step& s = undo_.back();
    // The inserted text now stands at location, and undo puts the removed text back there. A step
    // {5, "x", "ab"} gives {{5, 2}, "x"}.
    return Change{{s.location, utf16Length(s.inserted)}, s.removed};
}

std::optional<TextEditingModel::Change> TextEditingModel::redoChange() const {
    if (redo_.empty()) return std::nullopt;
    const Step& s = redo_.back();
    return Change{{s.location, utf16Length(s.removed)}, s.inserted};
}

// Replays the step backwards. The selection returns to what it was before the edit, and the step
// moves to the redo list.
bool TextEditingModel::undo() {
    if (undo_.empty()) return false;
    Step s = std::move(undo_.back());
    undo_.pop_back();
    apply(s.location, utf16Length(s.inserted), s.removed);
    select(s.anchorBefore, s.caretBefore);
    redo_.push_back(std::move(s));
    return true;
}

// Replays the step forwards, with the caret after the inserted text as replace leaves it. The step
// goes back onto the undo list.
bool TextEditingModel::redo() {
    if (redo_.empty()) return false;
    Step s = std::move(redo_.back());
    redo_.pop_back();
    apply(s.location, utf16Length(s.removed), s.inserted);
    const std::size_t after = s.location + utf16Length(s.inserted);
    select(after, after);
    undo_.push_back(std::move(s));
    return true;
}

} // namespace platform
