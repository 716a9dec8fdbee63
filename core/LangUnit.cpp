/*
 * Holds the interface and error texts in English and Russian and lets the program change language
 * while it runs. Each row pairs both languages under one id, and the compiler checks that the rows
 * cover the ids exactly. On first use Language turns one column of the rows into a table indexed
 * by id, which the four accessors keep for the rest of the run. InterfaceTexts takes its texts and
 * errors from the same language's pair, so the two change together.
 */
#include "core/LangUnit.h"

#include "core/ProgramIdentity.h"

namespace tunelet {

namespace {

// A text in both languages, keyed by its id: the tables are put together by id, so the rows'
// order does not matter.
template <typename Id> struct TextRow {
    Id id;
    // Both columns must end in a null character, as string literals do, because Language gives
    // fromUtf16 no length.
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
    {Text::MenuButton, u"Menu", u"Меню"},
    {Text::PlayedOfLength, u"%1 of %2", u"%1 из %2"},
    {Text::FileLine, u"File", u"Файл"},
    {Text::StateLine, u"State", u"Состояние"},
    {Text::TimeLine, u"Time", u"Время"},
    {Text::PlaylistWindow, u"Playlist", u"Плейлист"},
    {Text::MoveUpButton, u"Move up", u"Выше"},
    {Text::MoveDownButton, u"Move down", u"Ниже"},
};

// Some of these texts end in a colon and a space so that a name can follow on the same line.
// MessageBoxes::warnOfRefused trims FileNotLoaded because it puts the names on lines of their own.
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
};

// Every id has exactly one row.
template <typename Id, std::size_t N> constexpr bool EachIdOnce(const TextRow<Id> (&rows)[N]) {
    // Past this test N equals the number of ids, so N rows with distinct ids below N must cover
    // them all. With three ids and rows 0, 2, 2, the third row finds seen[2] already set and the
    // check fails.
    if (N != static_cast<std::size_t>(Id::Count)) {
        return false;
    }
    std::array<bool, N> seen{};
    for (const TextRow<Id>& row : rows) {
        const auto index = static_cast<std::size_t>(row.id);
        // The range test comes first so that seen is not read past its end; it also catches a row
        // whose id is Count itself.
        if (index >= N || seen[index]) {
            return false;
        }
        seen[index] = true;
    }
    return true;
}

static_assert(EachIdOnce(kTextRows), "every Text needs exactly one row");
static_assert(EachIdOnce(kErrorRows), "every ErrorText needs exactly one row");

// The pointer to member picks the column, so one function serves both languages and both kinds of
// id. A text lands at its id's index, not at its row's position, and the checks above leave no id
// below Count without a text.
template <typename Table, typename Id, std::size_t N>
Table Language(const TextRow<Id> (&rows)[N], const char16_t* TextRow<Id>::*language) {
    Table table;
    for (const TextRow<Id>& row : rows) {
        table[static_cast<std::size_t>(row.id)] = QString::fromUtf16(row.*language);
    }
    return table;
}

} // namespace

// The rows are compile-time constants, but the QString table is built on the first call and then
// shared, so the returned reference stays good while the program runs.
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

void InterfaceTexts::select(std::int32_t languageNumber) {
    if (languageNumber == kLangEnglish) {
        texts_ = EngTexts();
        errors_ = EngErrors();
    } else if (languageNumber == kLangRussian) {
        texts_ = RusTexts();
        errors_ = RusErrors();
    }
    // Stored for any number: one that is neither language leaves both tables as they were, and
    // switchLanguage then goes to English.
    languageNumber_ = languageNumber;
}

void InterfaceTexts::switchLanguage() {
    select(languageNumber_ == kLangEnglish ? kLangRussian : kLangEnglish);
}

} // namespace tunelet
