#pragma once
// The voice engine's own small settings file: which voice speaks and how.
#include <QString>

namespace velodna {

struct VoiceSettings {
    QString voicePath;     // an .htsvoice file; empty: the first voice found
    double speed = 1.0;    // speech rate, kMinSpeed..kMaxSpeed
    double pitch = 0.0;    // half-tones added, kMinPitch..kMaxPitch
    double volumeDb = 0.0; // gain in decibels, kMinVolumeDb..kMaxVolumeDb

    static constexpr double kMinSpeed = 0.5, kMaxSpeed = 2.0;
    static constexpr double kMinPitch = -12.0, kMaxPitch = 12.0;
    static constexpr double kMinVolumeDb = -20.0, kMaxVolumeDb = 10.0;

    // Every value brought into its range; not-a-number becomes the default.
    VoiceSettings clamped() const;
    bool operator==(const VoiceSettings&) const = default;
};

// Beside the executable as <exe base name>voice.ini, or under the user's
// configuration folder when the executable's folder cannot be written.
QString defaultVoiceSettingsPath();

// Missing file or keys give the defaults; out-of-range values are clamped.
VoiceSettings loadVoiceSettings(const QString& path);
// False when the file could not be written.
bool saveVoiceSettings(const QString& path, const VoiceSettings& settings);

} // namespace velodna
