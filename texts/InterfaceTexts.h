#pragma once

// The interface texts of both languages, looked up by what they are for.

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

namespace tunelet {

// The interface texts; each is one row of the text table, whatever its place there.
enum class Text : std::size_t {
    AboutText,
    HideItem,
    ShowItem,
    PlayingStatus,
    PausedStatus,
    StoppedStatus,
    NoFileStatus,
    StatusPrefix,
    AddButton,
    DeleteButton,
    SaveButton,
    LoadButton,
    SortButton,
    ClearButton,
    LoadingNotice,
    SwitchLanguageItem,
    AboutItem,
    InformationItem,
    PlayItem,
    StopItem,
    PauseItem,
    PlaylistItem,
    OpenItem,
    ExitItem,
    HomePagePrompt,
    OkButton,
    CancelButton,
    AutoRepeatItem,
    AutoPlayItem,
    LyricsItem,
    NoWordsLine,
    // Stands for the part cut out of a name too long to show; %1 is its full length.
    NameLength,
    // What a screen reader names: the face's Menu button, the gauges' reading, the info
    // window's lines.
    MenuButton,
    PlayedOfLength,
    FileLine,
    StateLine,
    TimeLine,
    // The playlist editor's window and list, and its arrow buttons, for a screen reader.
    PlaylistWindow,
    MoveUpButton,
    MoveDownButton,
    Count
};

// The message texts and the boxes' captions.
enum class ErrorText : std::size_t {
    NoPerformance,
    NoPort,
    NoLoader,
    FileNotLoaded,
    FatalCaption,
    WarningCaption,
    MayWorkIncorrectly,
    CannotDeleteFile,
    FileNotFound,
    SoundFontNotLoaded,
    // Put before a message that comes from outside (the system's, FluidSynth's).
    OutsideMessage,
    Count
};

using TextTable = std::array<QString, static_cast<std::size_t>(Text::Count)>;
using ErrorTable = std::array<QString, static_cast<std::size_t>(ErrorText::Count)>;

inline constexpr std::int32_t kLangEnglish = 0;
inline constexpr std::int32_t kLangRussian = 1;

// The texts of the language selected last, and its number as the settings store it.
class InterfaceTexts {
public:
    // 0 selects English, 1 Russian; any other number keeps the texts but is still recorded.
    void select(std::int32_t languageNumber);
    // English after anything but English.
    void switchLanguage();

    std::int32_t languageNumber() const { return languageNumber_; }
    bool english() const { return languageNumber_ == kLangEnglish; }
    const QString& operator[](Text id) const { return texts_[static_cast<std::size_t>(id)]; }
    const QString& operator[](ErrorText id) const { return errors_[static_cast<std::size_t>(id)]; }
    // A reason Tunelet gives (in English where it is made, one a line) in this language; a line
    // that is none of Tunelet's is an outside message and comes after the outside lead-in.
    QString reason(const QString& english) const;

private:
    TextTable texts_;
    ErrorTable errors_;
    std::int32_t languageNumber_ = kLangEnglish;
};

// Each language's texts, indexed by id.
const TextTable& RusTexts();
const TextTable& EngTexts();
const ErrorTable& RusErrors();
const ErrorTable& EngErrors();

} // namespace tunelet
