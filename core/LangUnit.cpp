/*
 * Builds the Russian and English text tables and copies the chosen pair into an InterfaceTexts
 * object. Four builders in the anonymous namespace list the strings, and four accessors each keep
 * one finished table for the rest of the run. select() assigns a text table and an error table
 * together, so captions and messages stay in the same language. Entries carry no keys: a string's
 * position has to match the enumerator in the header that looks it up.
 */
#include "core/LangUnit.h"

namespace tunelet {

namespace {

// Lines inside one text are separated by a line feed on this platform.
TextTable makeRusTexts() {
    // Neighbouring literals without a comma between them join into one string, so the seven lines
    // of the first text fill index 0 only. The repeated entries at indexes 4 and 5 serve
    // PausedStatus and StoppedStatus; dropping one would shift every later text by one place.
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
    // A new text needs an enumerator before Count and an entry at the same position in both
    // languages. A list that is too short still compiles and leaves empty strings at the end of
    // the array.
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
    return {
        QStringLiteral("Не могу создать объект DirectMusicPerformance"),
        QStringLiteral("Не могу создать объект DirectMusicPort"),
        QStringLiteral("Не могу создать объект DirectMusicLoader"),
        QStringLiteral("Файл не был загружен: "),
        QStringLiteral("Серьезная ошибка!"),
        QStringLiteral("Внимание!"),
        QStringLiteral("Возможна некорректная работа программы!"),
        QStringLiteral("Не могу удалить файл:"),
        QStringLiteral("Файл не найден:"),
    };
}

ErrorTable makeEngErrors() {
    // MessageBoxes takes its captions from here by index: fatal() reads entry 4, warning() reads
    // entry 5 and adds entry 6 below the message.
    return {
        QStringLiteral("Can't create DirectMusicPerformance object"),
        QStringLiteral("Can't create DirectMusicPort object"),
        QStringLiteral("Can't create DirectMusicLoader object"),
        QStringLiteral("File not loaded: "),
        QStringLiteral("Fatal error!"),
        QStringLiteral("Warning!"),
        QStringLiteral("Program may work not correctly!"),
        QStringLiteral("Can't delete file:"),
        QStringLiteral("File not found:"),
    };
}

} // namespace

const TextTable& RusTexts() {
    // Built on the first call, so no table depends on the initialization order of other globals.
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
    if (languageNumber == kLangEnglish) {
        // Assignment replaces the strings in place, so a reference obtained earlier from
        // operator[] shows the new language afterwards. Before the first select() with 0 or 1 the
        // strings are empty, although languageNumber_ already says English.
        texts_ = EngTexts();
        errors_ = EngErrors();
    } else if (languageNumber == kLangRussian) {
        texts_ = RusTexts();
        errors_ = RusErrors();
    }
    languageNumber_ = languageNumber;
}

void InterfaceTexts::switchLanguage() {
    // The recorded number decides, not the texts on display: 0 leads to 1, while 1 or an unknown 7
    // leads to 0.
    select(languageNumber_ == kLangEnglish ? kLangRussian : kLangEnglish);
}

} // namespace tunelet
