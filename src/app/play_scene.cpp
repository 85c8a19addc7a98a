/*
 * Assembles the playable scene in a fixed order, marking a start-up phase after each main stage.
 * Services and look come first, then the game scene, the sounds, and last the feedback and
 * screens.
 */
#include "app/play_scene.h"

#include "app/audio_setup.h"
#include "app/services_setup.h"
#include "content/game_feedback.h"
#include "content/game_scene.h"
#include "content/scene_look.h"
#include "content/screens_builder.h"
#include "platform/engine.h"
#include "platform/engine/startup_phases.h"

namespace td {

void BuildPlayScene(Scene& scene, const PlaySceneOptions& options) {
    AddServices(scene);
    SetUpSceneLook(scene, options.contentDir);
    StartupPhases::Mark("services_and_look");
    GameSceneOptions sceneOptions;
    // Despite its name, this field receives the content folder, not the player's data folder.
    sceneOptions.dataDir = options.contentDir;
    sceneOptions.varnexEdition = options.varnexEdition;
    sceneOptions.botsCount = options.botsCount;
    sceneOptions.paintedCatalogue = options.paintedCatalogue;
    BuildGameScene(scene, sceneOptions);
    StartupPhases::Mark("game_scene");
    if (options.bindAudio) {
        SetUpAudio(scene, options.quietAudio, options.contentDir, options.preparedSounds);
    } else {
        // Uses the backend already bound to Audio, so a caller that clears bindAudio must bind one
        // first.
        AddAudioObjects(scene, LoadSounds(Audio::backend(), options.contentDir, options.preparedSounds));
    }
    StartupPhases::Mark("sounds");
    ConnectGameFeedback(scene, options.contentDir);
    BuildScreens(scene, options.contentDir);
    StartupPhases::Mark("screens");
}

}  // namespace td
