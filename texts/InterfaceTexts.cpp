/*
 * Holds the English and Russian interface texts and translates the reasons given for failures. The
 * text rows are checked at compile time and turned into one table per language on first use;
 * select copies a pair of these tables into the object, which the lookups then read. Until select
 * has been called with a known language, lookups give empty strings. Reasons take another path:
 * each line is matched against English patterns, and the Russian pattern of the matching row is
 * filled with what was captured.
 */
#include "texts/InterfaceTexts.h"

#include "program/ProgramIdentity.h"

#include <QRegularExpression>
#include <QStringList>
#include <optional>
#include <vector>

namespace tunelet {

namespace {

// A text in both languages, keyed by its id: the tables are put together by id, so the rows'
// order does not matter.
template <typename Id> struct TextRow {
    // Also the text's index in the finished tables.
    Id id;
    const char16_t* english;
    const char16_t* russian;
};

// Lines inside one text are separated by a line feed on this platform.
constexpr TextRow<Text> kTextRows[] = {
    {Text::AboutText,
     u"" TUNELET_PROGRAM_NAME " " TUNELET_VERSION ".\n"
     "© 2026 Tunelet developers\n"
     "Write to: tunelet@tunelet.example\n"
     "\n"
     "Music Player for MIDI-Files.",
     u"" TUNELET_PROGRAM_NAME " " TUNELET_VERSION ".\n"
     "© 2026 Tunelet developers\n"
     "Пишите: tunelet@tunelet.example\n"
     "\n"
     "Проигрыватель для музыкальных\n"
     "MIDI файлов с расширениями MID\n"
     "и RMI."},
    {Text::HideItem, u"Hide", u"Свернуть"},
    {Text::ShowItem, u"Show", u"Восстановить"},
    {Text::PlayingStatus, u"Playing", u"Воспроизведение"},
    {Text::PausedStatus, u"Stoped", u"Пауза"},
    {Text::StoppedStatus, u"Stoped", u"Пауза"},
    {Text::NoFileStatus, u"No file", u"Не открыт"},
    {Text::StatusPrefix, u"File State:", u"Статус:"},
    {Text::AddButton, u"Add...", u"Добавить..."},
    {Text::DeleteButton, u"Delete", u"Удалить"},
    {Text::SaveButton, u"Save...", u"Сохранить"},
    {Text::LoadButton, u"Load...", u"Загрузить"},
    {Text::SortButton, u"Sort", u"Сортировка"},
    {Text::ClearButton, u"Clear", u"Очистить"},
    {Text::LoadingNotice, u"Loading file...", u"Идет загрузка файла..."},
    {Text::SwitchLanguageItem, u"Switch to Russian (Русский)", u"Switch to English"},
    {Text::AboutItem, u"About Tunelet...", u"О программе..."},
    {Text::InformationItem, u"Information", u"Информация"},
    {Text::PlayItem, u"Play", u"Воспроизвести"},
    {Text::StopItem, u"Stop", u"Остановить"},
    {Text::PauseItem, u"Pause", u"Пауза"},
    {Text::PlaylistItem, u"Playlist...", u"Плейлист..."},
    {Text::OpenItem, u"Open file...", u"Открыть файл..."},
    {Text::ExitItem, u"Exit", u"Выход"},
    {Text::HomePagePrompt, u"Visit Tunelet Page:", u"Посетите страничку Tunelet:"},
    {Text::OkButton, u"Ok", u"Ok"},
    {Text::CancelButton, u"Cancel", u"Отмена"},
    {Text::AutoRepeatItem, u"Autorepeat", u"Автоповтор"},
    {Text::AutoPlayItem, u"Autoplay", u"Автовоспроизведение"},
    {Text::LyricsItem, u"Lyrics", u"Текст песни"},
    {Text::NoWordsLine, u"no words", u"нет слов"},
    {Text::NameLength, u"length %1", u"длина %1"},
    {Text::MenuButton, u"Menu", u"Меню"},
    {Text::PlayedOfLength, u"%1 of %2", u"%1 из %2"},
    {Text::FileLine, u"File", u"Файл"},
    {Text::StateLine, u"State", u"Состояние"},
    {Text::TimeLine, u"Time", u"Время"},
    {Text::PlaylistWindow, u"Playlist", u"Плейлист"},
    {Text::MoveUpButton, u"Move up", u"Выше"},
    {Text::MoveDownButton, u"Move down", u"Ниже"},
};

// Some texts end in a space because more follows on the same line, such as OutsideMessage, which
// reason() puts straight before a line. Where the name goes on a line of its own, the caller trims
// that space.
constexpr TextRow<ErrorText> kErrorRows[] = {
    {ErrorText::NoPerformance, u"Can't create DirectMusicPerformance object",
     u"Не могу создать объект DirectMusicPerformance"},
    {ErrorText::NoPort, u"Can't create DirectMusicPort object",
     u"Не могу создать объект DirectMusicPort"},
    {ErrorText::NoLoader, u"Can't create DirectMusicLoader object",
     u"Не могу создать объект DirectMusicLoader"},
    {ErrorText::FileNotLoaded, u"File not loaded: ", u"Файл не был загружен: "},
    {ErrorText::FatalCaption, u"Fatal error!", u"Серьезная ошибка!"},
    {ErrorText::WarningCaption, u"Warning!", u"Внимание!"},
    {ErrorText::MayWorkIncorrectly, u"Program may work not correctly!",
     u"Возможна некорректная работа программы!"},
    {ErrorText::CannotDeleteFile, u"Can't delete file:", u"Не могу удалить файл:"},
    {ErrorText::FileNotFound, u"File not found:", u"Файл не найден:"},
    {ErrorText::SoundFontNotLoaded, u"SoundFont not loaded: ", u"SoundFont не был загружен: "},
    {ErrorText::OutsideMessage, u"The system says: ", u"Сообщение системы: "},
};

// The reasons Tunelet gives, as its readers and writers word them. In a pattern "{}" stands for
// a text kept as it is (a name, the system's words) and "{r}" for another reason.
struct ReasonRow {
    // Matched against whole lines, so it has to agree to the letter with the wording used where
    // the reason is made. A line that differs is taken for an outside message.
    const char16_t* english;
    // Needs the same slots in the same order as the English, since they are filled from left to
    // right by number and not by name.
    const char16_t* russian;
};

// Rows are tried from the top and the first match wins, so a new pattern must not also match lines
// meant for a row below it.
constexpr ReasonRow kReasonRows[] = {
    {u"The name holds a NUL byte.", u"Имя содержит байт NUL."},
    {u"The name holds a line break.", u"Имя содержит перевод строки."},
    {u"It names no local file.", u"Это не локальный файл."},
    {u"Cannot open file {}. {r}", u"Не могу открыть файл {}. {r}"},
    {u"Cannot read file {}. {r}", u"Не могу прочитать файл {}. {r}"},
    {u"Cannot create file {}. {r}", u"Не могу создать файл {}. {r}"},
    {u"Cannot write file {}. {r}", u"Не могу записать файл {}. {r}"},
    {u"Cannot save file {}. The path holds a line break: {}",
     u"Не могу сохранить файл {}. Путь содержит перевод строки: {}"},
    {u"Unable to write to {}: {r}", u"Не могу записать в {}: {r}"},
    {u"not a standard MIDI file", u"не стандартный MIDI файл"},
    {u"header cut short", u"заголовок обрезан"},
    {u"unknown MIDI file format", u"неизвестный формат MIDI файла"},
    {u"no tracks", u"нет дорожек"},
    {u"bad time division", u"неверное деление времени"},
    {u"no track could be read", u"не прочитана ни одна дорожка"},
    {u"RIFF MIDI file without a data chunk", u"RIFF MIDI файл без блока data"},
    {u"track cut short", u"дорожка обрезана"},
    {u"fewer tracks than the header names", u"дорожек меньше, чем в заголовке"},
    {u"data chunk cut short", u"блок data обрезан"},
    {u"can't read the file: {r}", u"не могу прочитать файл: {r}"},
    {u"not found", u"не найден"},
    {u"not a file", u"не файл"},
    {u"not a regular file", u"не обычный файл"},
    {u"larger than {} MB", u"больше {} МБ"},
    {u"larger than 2 GiB", u"больше 2 ГиБ"},
    {u"mostly holes (a sparse file)", u"в основном пустоты (разреженный файл)"},
    {u"a link that belongs to another user", u"ссылка другого пользователя"},
    {u"no private temporary folder", u"нет личной временной папки"},
    {u"not a SoundFont this engine read", u"этот движок не читает такой SoundFont"},
    {u"SoundFont {}: {r}", u"SoundFont {}: {r}"},
    {u"FluidSynth could not create its settings", u"FluidSynth не смог создать свои настройки"},
    {u"FluidSynth could not load it", u"FluidSynth не смог его загрузить"},
    {u"Audio driver {}: {r}", u"Звуковой драйвер {}: {r}"},
    {u"it did not start", u"он не запустился"},
    {u"not started yet", u"ещё не запущен"},
    {u"No audio output started within {} s.", u"Ни один звуковой вывод не запустился за {} с."},
    {u"FluidSynth has no such driver", u"в FluidSynth нет такого драйвера"},
    {u"no sound server answers: {}", u"звуковой сервер не отвечает: {}"},
    {u"libpulse's main loop did not start", u"главный цикл libpulse не запустился"},
    {u"can't write the audio file {}", u"не могу записать звуковой файл {}"},
};

// The two slots differ in their second character, so neither is a prefix of the other and the
// order of the tests for them is free.
constexpr QStringView kKept = u"{}";
constexpr QStringView kReason = u"{r}";

// The pattern as an expression whose groups are its slots, in their order.
QRegularExpression PatternExpression(QStringView pattern) {
    // Slots become capture groups and the text between them is escaped. "larger than {} MB" turns
    // into "larger than ", a group and " MB", so the line "larger than 512 MB" captures "512".
    QString expression;
    for (qsizetype at = 0; at < pattern.size();) {
        if (pattern.sliced(at).startsWith(kKept)) {
            // Takes as little as it can, so the text ends at the first place where the rest of the
            // pattern fits. "Cannot open file a.mid. not found" gives "a.mid" here, because the
            // dot inside the name has no space after it.
            expression += QStringLiteral("(.*?)");
            at += kKept.size();
        } else if (pattern.sliced(at).startsWith(kReason)) {
            // Takes as much as it can. In the rows above this slot stands last, so it gets the
            // rest of the line.
            expression += QStringLiteral("(.*)");
            at += kReason.size();
        } else {
            // The search starts one past the current place, so a brace that opens no slot is
            // copied as plain text and the loop still moves on. Starting at the brace itself would
            // find it again and never end.
            const qsizetype next = pattern.indexOf(u'{', at + 1);
            const qsizetype end = next < 0 ? pattern.size() : next;
            // Without escaping, the parentheses in "mostly holes (a sparse file)" would form a
            // group of their own and fail to match the real ones.
            expression += QRegularExpression::escape(pattern.sliced(at, end - at));
            at = end;
        }
    }
    // Anchored at both ends, so "not found" matches only a line that says just that and not a
    // longer message that contains it.
    return QRegularExpression(QRegularExpression::anchoredPattern(expression),
                              QRegularExpression::DotMatchesEverythingOption);
}

// One row ready for use: the English as an expression, the Russian still with its slots unfilled.
struct CompiledReason {
    QRegularExpression english;
    QString russian;
};

// Compiling some forty expressions is done once, on the first call; later calls share the result.
// The initialisation of a local static is thread-safe.
const std::vector<CompiledReason>& CompiledReasons() {
    static const std::vector<CompiledReason> compiled = [] {
        std::vector<CompiledReason> rows;
        for (const ReasonRow& row : kReasonRows) {
            rows.push_back({PatternExpression(row.english), QString::fromUtf16(row.russian)});
        }
        return rows;
    }();
    return compiled;
}

// The Russian words of one of Tunelet's reasons, or nothing when the line is none of them.
std::optional<QString> RussianReason(const QString& line) {
    // "Cannot open file a.mid. not found" matches the row for opening files with the parts "a.mid"
    // and "not found". The second is a reason itself and is translated in turn, which gives "Не
    // могу открыть файл a.mid. не найден".
    for (const CompiledReason& row : CompiledReasons()) {
        const QRegularExpressionMatch match = row.english.match(line);
        if (!match.hasMatch()) {
            continue;
        }
        QString russian;
        // Group 0 is the whole match, so the slots begin at 1.
        int slot = 1;
        for (qsizetype at = 0; at < row.russian.size();) {
            const QStringView rest = QStringView(row.russian).sliced(at);
            if (rest.startsWith(kKept) || rest.startsWith(kReason)) {
                const QString part = match.captured(slot++);
                // The Russian pattern decides how a captured part is treated, so a slot must be of
                // the same kind in both languages.
                const bool reason = rest.startsWith(kReason);
                // An inner reason that no row knows, such as the system's own words, stays as it
                // is. The recursion ends because each pattern with a reason slot has fixed text
                // before it, so the inner part is shorter than the line.
                russian += reason ? RussianReason(part).value_or(part) : part;
                at += reason ? kReason.size() : kKept.size();
            } else {
                russian += row.russian[at++];
            }
        }
        return russian;
    }
    // Differs from an empty text: it tells reason() that the line came from outside.
    return std::nullopt;
}

// Every id has exactly one row.
template <typename Id, std::size_t N> constexpr bool EachIdOnce(const TextRow<Id> (&rows)[N]) {
    // As many rows as ids, all in range and none twice, means that none is missing. With three
    // ids, the rows 0, 1, 1 pass this count but fail at the second 1.
    if (N != static_cast<std::size_t>(Id::Count)) {
        return false;
    }
    std::array<bool, N> seen{};
    for (const TextRow<Id>& row : rows) {
        const auto index = static_cast<std::size_t>(row.id);
        // The range is tested first, because seen must not be read past its end.
        if (index >= N || seen[index]) {
            return false;
        }
        seen[index] = true;
    }
    return true;
}

// An id added to the enum without a row here, or a row given twice, stops the build instead of
// leaving an empty text in the window.
static_assert(EachIdOnce(kTextRows), "every Text needs exactly one row");
static_assert(EachIdOnce(kErrorRows), "every ErrorText needs exactly one row");

template <typename Table, typename Id, std::size_t N>
Table Language(const TextRow<Id> (&rows)[N], const char16_t* TextRow<Id>::*language) {
    // The member pointer chooses the column and the id chooses the place, so the order of the rows
    // has no effect on the result.
    Table table;
    for (const TextRow<Id>& row : rows) {
        table[static_cast<std::size_t>(row.id)] = QString::fromUtf16(row.*language);
    }
    return table;
}

} // namespace

// This table and the three below are built on the first call and live until the program ends, so
// the returned references stay valid.
const TextTable& RusTexts() {
    static const TextTable table = Language<TextTable>(kTextRows, &TextRow<Text>::russian);
    return table;
}

const TextTable& EngTexts() {
    static const TextTable table = Language<TextTable>(kTextRows, &TextRow<Text>::english);
    return table;
}

const ErrorTable& RusErrors() {
    static const ErrorTable table = Language<ErrorTable>(kErrorRows, &TextRow<ErrorText>::russian);
    return table;
}

const ErrorTable& EngErrors() {
    static const ErrorTable table = Language<ErrorTable>(kErrorRows, &TextRow<ErrorText>::english);
    return table;
}

// Copies the whole tables into the object. A reference taken earlier from operator[] stays valid,
// but shows the new language from then on.
void InterfaceTexts::select(std::int32_t languageNumber) {
    if (languageNumber == kLangEnglish) {
        texts_ = EngTexts();
        errors_ = EngErrors();
    } else if (languageNumber == kLangRussian) {
        texts_ = RusTexts();
        errors_ = RusErrors();
    }
    // Recorded for unknown numbers too. After select(7) the texts stay as they were, english() is
    // false and switchLanguage goes to English.
    languageNumber_ = languageNumber;
}

// Each line is judged alone. In Russian, "not found" and "Permission denied" on two lines become
// "не найден" and "Сообщение системы: Permission denied". Call it once per text: a translated line
// may match no English pattern and would then get the lead-in. This is why MessageBoxes passes
// finished reasons on through warningWithReasons.
QString InterfaceTexts::reason(const QString& english) const {
    if (english.isEmpty()) {
        return english;
    }
    QStringList lines = english.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        // Blank lines are kept as they are, so the spacing survives and no lead-in stands alone.
        if (line.isEmpty()) {
            continue;
        }
        // Looked up in English as well, where the translation is not used but its absence still
        // marks the line as an outside message.
        const std::optional<QString> russian = RussianReason(line);
        if (!russian) {
            line = (*this)[ErrorText::OutsideMessage] + line;
        } else if (languageNumber_ == kLangRussian) {
            line = *russian;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

void InterfaceTexts::switchLanguage() {
    // Going through select keeps the texts and the number in step. On a new object the number is
    // already English, so the first switch gives Russian.
    select(languageNumber_ == kLangEnglish ? kLangRussian : kLangEnglish);
}

} // namespace tunelet
