#include "app/play_scene.h"

#include "app/audio_setup.h"
#include "app/services_setup.h"
#include "content/game_feedback.h"
#include "content/game_scene.h"
#include "content/scene_look.h"
#include "content/screens_builder.h"
#include "platform/engine.h"

namespace td {

void BuildPlayScene(Scene& scene, const PlaySceneOptions& options) {
    AddServices(scene);
    SetUpSceneLook(scene, options.contentDir);
    GameSceneOptions sceneOptions;
    sceneOptions.dataDir = options.contentDir;
    sceneOptions.varnexEdition = options.varnexEdition;
    BuildGameScene(scene, sceneOptions);
    if (options.bindAudio) {
        SetUpAudio(scene, options.quietAudio, options.contentDir);
    } else {
        AddAudioObjects(scene, LoadSounds(Audio::backend(), options.contentDir));
    }
    ConnectGameFeedback(scene, options.contentDir);
    BuildScreens(scene, options.contentDir);
}

}  // namespace td
