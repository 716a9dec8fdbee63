/*
 * Holds the interface and error texts in Russian and English and switches between them. Builder
 * functions fill one table per language and kind, accessors build each table once and hand out a
 * reference, and InterfaceTexts copies the selected pair into itself. Position is the only link
 * between the languages: an index must mean the same thing in both tables of a kind, so every
 * insertion, removal or move has to be made in both.
 */
#include "support/LangUnit.h"

namespace tunelet {

namespace {

// Lines inside one text are separated by a line feed on this platform.
TextTable makeRusTexts() {
    // The array has kTextCount entries, 30 in all. An extra text fails to compile, but a forgotten
    // one compiles and leaves the last entry empty, with the later texts moved up by one. The
    // first seven literals have no commas between them and form the single entry 0.
    return {
        QStringLiteral("Tunelet 2.02.\n"
                       "© 2026 Tunelet developers\n"
                       "Пишите: tunelet@tunelet.example\n"
                       "\n"
                       "Проигрыватель для музыкальных\n"
                       "MIDI файлов с расширениями MID\n"
                       "и RMI."),
        QStringLiteral("Свернуть"),
        QStringLiteral("Восстановить"),
        QStringLiteral("Воспроизведение"),
        QStringLiteral("Пауза"),
        QStringLiteral("Пауза"),
        QStringLiteral("Не открыт"),
        QStringLiteral("Статус:"),
        QStringLiteral("Добавить..."),
        QStringLiteral("Удалить"),
        QStringLiteral("Сохранить"),
        QStringLiteral("Загрузить"),
        QStringLiteral("Сортировка"),
        QStringLiteral("Очистить"),
        QStringLiteral("Идет загрузка файла..."),
        QStringLiteral("Switch to English"),
        QStringLiteral("О программе..."),
        QStringLiteral("Информация"),
        QStringLiteral("Воспроизвести"),
        QStringLiteral("Остановить"),
        QStringLiteral("Пауза"),
        QStringLiteral("Плейлист..."),
        QStringLiteral("Открыть файл..."),
        QStringLiteral("Выход"),
        QStringLiteral("Посетите страничку Tunelet:"),
        QStringLiteral("Ok"),
        QStringLiteral("Отмена"),
        QStringLiteral("Автоповтор"),
        QStringLiteral("Автовоспроизведение"),
        QStringLiteral("Помощь..."),
    };
}

TextTable makeEngTexts() {
    // Follows the Russian order entry by entry. Entries 4 and 5 are equal in both languages but
    // remain separate positions: merging them would move "Add..." from 8 to 7. Entry 15 offers the
    // change to the other language, so it names the language that isn't selected.
    return {
        QStringLiteral("Tunelet 2.02.\n"
                       "© 2026 Tunelet developers\n"
                       "Write to: tunelet@tunelet.example\n"
                       "\n"
                       "Music Player for MIDI-Files."),
        QStringLiteral("Hide"),
        QStringLiteral("Show"),
        QStringLiteral("Playing"),
        QStringLiteral("Stoped"),
        QStringLiteral("Stoped"),
        QStringLiteral("No file"),
        QStringLiteral("File State:"),
        QStringLiteral("Add..."),
        QStringLiteral("Delete"),
        QStringLiteral("Save..."),
        QStringLiteral("Load..."),
        QStringLiteral("Sort"),
        QStringLiteral("Clear"),
        QStringLiteral("Loading file..."),
        QStringLiteral("Switch to Russian (Русский)"),
        QStringLiteral("About Tunelet..."),
        QStringLiteral("Information"),
        QStringLiteral("Play"),
        QStringLiteral("Stop"),
        QStringLiteral("Pause"),
        QStringLiteral("Playlist..."),
        QStringLiteral("Open file..."),
        QStringLiteral("Exit"),
        QStringLiteral("Visit Tunelet Page:"),
        QStringLiteral("Ok"),
        QStringLiteral("Cancel"),
        QStringLiteral("Autorepeat"),
        QStringLiteral("Autoplay"),
        QStringLiteral("Help..."),
    };
}

ErrorTable makeRusErrors() {
    ErrorTable errors;
    // Indexes are written out because other code relies on them: the message boxes use 4 as the
    // fatal caption, 5 as the warning caption and 6 as the last line of a warning.
    errors[0] = QStringLiteral("Не могу создать объект DirectMusicPerformance");
    errors[1] = QStringLiteral("Не могу создать объект DirectMusicPort");
    errors[2] = QStringLiteral("Не могу создать объект DirectMusicLoader");
    // Ends in a space, unlike entries 7 and 8, so that text can be appended directly; keep the
    // space when editing.
    errors[3] = QStringLiteral("Файл не был загружен: ");
    errors[4] = QStringLiteral("Серьезная ошибка!");
    errors[5] = QStringLiteral("Внимание!");
    errors[6] = QStringLiteral("Возможна некорректная работа программы!");
    errors[7] = QStringLiteral("Не могу удалить файл:");
    errors[8] = QStringLiteral("Файл не найден:");
    return errors;
}

ErrorTable makeEngErrors() {
    ErrorTable errors;
    // The indexes must agree with makeRusErrors, since callers ask by number without checking the
    // language.
    errors[0] = QStringLiteral("Can't create DirectMusicPerformance object");
    errors[1] = QStringLiteral("Can't create DirectMusicPort object");
    errors[2] = QStringLiteral("Can't create DirectMusicLoader object");
    errors[3] = QStringLiteral("File not loaded: ");
    errors[4] = QStringLiteral("Fatal error!");
    errors[5] = QStringLiteral("Warning!");
    errors[6] = QStringLiteral("Program may work not correctly!");
    errors[7] = QStringLiteral("Can't delete file:");
    errors[8] = QStringLiteral("File not found:");
    return errors;
}

} // namespace

const TextTable& RusTexts() {
    // Built on the first call, which C++ guards against simultaneous callers, and kept until the
    // program ends. This also lets initialisers in other source files use the table without
    // depending on the order in which files are initialised. The other three accessors work the
    // same way.
    static const TextTable table = makeRusTexts();
    return table;
}

const TextTable& EngTexts() {
    static const TextTable table = makeEngTexts();
    return table;
}

const ErrorTable& RusErrors() {
    static const ErrorTable table = makeRusErrors();
    return table;
}

const ErrorTable& EngErrors() {
    static const ErrorTable table = makeEngErrors();
    return table;
}

void InterfaceTexts::select(std::int32_t languageNumber) {
    // Texts and errors change together, so the two never show different languages. The copied
    // QStrings share their characters with the stored tables, which keeps a switch cheap.
    if (languageNumber == kLangEnglish) {
        texts_ = EngTexts();
        errors_ = EngErrors();
    } else if (languageNumber == kLangRussian) {
        texts_ = RusTexts();
        errors_ = RusErrors();
    }
    // Recorded for unknown numbers too, while the earlier texts stay. After select(1) and
    // select(7) the texts are still Russian but the number is 7.
    languageNumber_ = languageNumber;
}

void InterfaceTexts::switchLanguage() {
    // Anything other than English leads to English, so an unknown number such as 7 gets back to a
    // known language with one switch.
    select(languageNumber_ == kLangEnglish ? kLangRussian : kLangEnglish);
}

} // namespace tunelet
