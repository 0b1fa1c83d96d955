#include "device/pages/key_caption.h"

#include "skin/caption_text.h"

#include <QStringList>

#include <algorithm>

namespace pages {

namespace {

// Scripts written without spaces between words: they break between any two characters and are shortened
// without a full stop.
bool IsIdeographic(QChar c)
{
    switch (c.script()) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
        return true;
    default:
        return false;
    }
}

// Fits when the wrapped lines fit the area and no word of a spaced script had to be broken inside.
bool Fits(const QString& face, const skin::Rect& area, const QString& text, int size)
{
    const QFont font = skin::CaptionFont(face, {size, 0, 0});
    const QSize extent = skin::MeasureCaption(font, text, area.Width(), true);
    if (extent.width() > area.Width() || extent.height() > area.Height()) {
        return false;
    }
    const QStringList words = text.split(' ', Qt::SkipEmptyParts);
    return std::all_of(words.begin(), words.end(), [&](const QString& word) {
        return std::any_of(word.begin(), word.end(), IsIdeographic) ||
               skin::MeasureCaption(font, word, area.Width(), false).width() <= area.Width();
    });
}

// The first count characters of a word, a surrogate pair kept whole.
QString Head(const QString& word, qsizetype count)
{
    if (count < word.size() && count > 0 && word.at(count - 1).isHighSurrogate()) {
        ++count;
    }
    return word.left(count);
}

// Every word longer than limit characters cut to its first limit characters, with a full stop after a letter.
QString ShortenWords(const QStringList& words, qsizetype limit)
{
    QStringList shortened;
    for (const QString& word : words) {
        if (word.size() <= limit) {
            shortened.push_back(word);
            continue;
        }
        QString head = Head(word, limit);
        const QChar last = head.back();
        if (last.isLetter() && !IsIdeographic(last)) {
            head += '.';
        }
        shortened.push_back(head);
    }
    return shortened.join(' ');
}

} // namespace

KeyCaption FitKeyCaption(const QString& face, const skin::Rect& area, const std::string& caption, int largest,
                         int smallest)
{
    const QString text = QString::fromStdString(caption).simplified();
    if (text.isEmpty()) {
        return {std::string(), largest, false};
    }
    for (int size = largest; size >= smallest; --size) {
        if (Fits(face, area, text, size)) {
            return {text.toStdString(), size, false};
        }
    }
    const QStringList words = text.split(' ');
    qsizetype longest = 0;
    for (const QString& word : words) {
        longest = std::max(longest, word.size());
    }
    for (qsizetype limit = longest - 1; limit >= 1; --limit) {
        const QString shortened = ShortenWords(words, limit);
        if (Fits(face, area, shortened, smallest)) {
            return {shortened.toStdString(), smallest, true};
        }
    }
    // Not even the initials fit: as many characters as do, at least one.
    QString cut = Head(text, 1);
    for (qsizetype count = 2; count < text.size(); ++count) {
        const QString longer = Head(text, count);
        if (!Fits(face, area, longer, smallest)) {
            break;
        }
        cut = longer;
    }
    return {cut.trimmed().toStdString(), smallest, true};
}

} // namespace pages
