#include "app/registry.h"

#include "ads/advert_words.h"
#include "ads/banner.h"
#include "ads/rewarded.h"
#include "bullets/bullet_move.h"
#include "bullets/bullet_pool.h"
#include "bullets/effects.h"
#include "bullets/laser.h"
#include "bullets/modifiers.h"
#include "decor/markers.h"
#include "decor/ornaments.h"
#include "decor/roses.h"
#include "decor/screen_effect.h"
#include "decor/stars.h"
#include "menus/clear_view.h"
#include "menus/controls.h"
#include "menus/developer.h"
#include "menus/hints.h"
#include "menus/language.h"
#include "menus/music.h"
#include "menus/stage_select.h"
#include "menus/story.h"
#include "menus/transitions.h"
#include "patterns/astroid_exponential_road.h"
#include "patterns/coefficients.h"
#include "patterns/ellipse.h"
#include "patterns/parabola.h"
#include "patterns/formula_plot.h"
#include "patterns/lissajous.h"
#include "patterns/polygon.h"
#include "patterns/rose.h"
#include "patterns/sine.h"
#include "patterns/spiral.h"
#include "patterns/trochoid.h"
#include "patterns/tutorial.h"
#include "platform/engine_types.h"
#include "platform/core/type_registry.h"
#include "stage/cover.h"
#include "stage/enemy.h"
#include "stage/hit_feedback.h"
#include "stage/hit_reaction.h"
#include "stage/pause_panel.h"
#include "stage/player.h"
#include "stage/stage_hud.h"
#include "stage/stage_record.h"
#include "stage/timer.h"

namespace cf {

void registerAllTypes() {
    registerEngineTypes();
    TypeRegistry& r = TypeRegistry::instance();
    // The orders that matter are stated in tests/app/test_frame_order.cpp. The ship publishes
    // its position in its update, before the lasers test against it in theirs.
    r.add<Player>("Player");
    r.add<BulletPool>("BulletPool");
    r.add<BulletMove>("BulletMove");
    r.add<Enemy>("Enemy");
    r.add<EnemyManager>("EnemyManager");
    r.add<Timer>("Timer");
    r.add<TimerBar>("TimerBar");
    r.add<LimitStart>("LimitStart");
    r.add<TutorialDnmk>("TutorialDnmk");
    r.add<TutorialWait>("TutorialWait");
    // Modifiers act on the bullet's own step of each physics step, so they come after it.
    r.add<AimingBullet>("AimingBullet");
    r.add<AsteroidBullet>("AsteroidBullet");
    // No shipped stage uses DownRef (RandomDownRef's fixed turn): a stage's data may, untouched.
    r.add<DownRef>("DownRef");
    r.add<RandomDownRef>("RandomDownRef");
    r.add<TriggerSpeed>("TriggerSpeed");
    r.add<SinAimBullet>("SinAimBullet");
    // Lasers test the ship every frame, after it has published its position; then the patterns.
    r.add<LaserMove>("LaserMove");
    r.add<RoseMove>("RoseMove");
    r.add<Rose1>("Rose1");
    r.add<ChangeableRose>("ChangeableRose");
    r.add<SinMove>("SinMove");
    r.add<SinWave>("SinWave");
    r.add<SinWall>("SinWall");
    r.add<SinAim>("SinAim");
    r.add<SinCrossDnmk>("SinCrossDnmk");
    // The movers step in the physics steps; the patterns that read where they stand fire in
    // routines, which run after every update.
    r.add<TrochoidMove>("TrochoidMove");
    r.add<Trochoid3Dnmk>("Trochoid3Dnmk");
    r.add<TrochoidBorder>("TrochoidBorder");
    r.add<StarAimer>("StarAimer");
    r.add<Parabola>("Parabola");
    r.add<ParabolaEvolute>("ParabolaEvolute");
    r.add<ParabolaVol>("ParabolaVol");
    r.add<FermatVortex>("FermatVortex");
    r.add<logarithmicVortex>("logarithmicVortex");
    r.add<DaenMove>("DaenMove");
    r.add<DaenEvolute>("DaenEvolute");
    r.add<SquareDnmk>("SquareDnmk");
    r.add<seisankakukeiDnmk>("seisankakukeiDnmk");
    r.add<TriCir>("TriCir");
    r.add<LissajouDnmk>("LissajouDnmk");
    r.add<LissajousShooter>("LissajousShooter");
    r.add<Asteroid>("Asteroid");
    r.add<ExponentialDnmkParent>("ExponentialDnmkParent");
    r.add<ExponentialBullet>("ExponentialBullet");
    r.add<RoadEmitter>("RoadEmitter");
    r.add<RoadCreater>("RoadCreater");
    // The stage select's formula display and the player's coefficients.
    r.add<ChangeableCoefficient>("ChangeableCoefficient");
    r.add<FormulaController>("FormulaController");
    r.add<CurvePlot>("CurvePlot");
    // The cover, the stopped-game panel, the hit reaction and its particles, the adverts.
    r.add<Back>("Back");
    r.add<GameStateLimitter>("GameStateLimitter");
    r.add<EffectPool>("EffectPool");
    r.add<EffectMove>("EffectMove");
    // For a pooled particle with a trail, which no shipped one has: without it the trail streaks
    // from where the particle was parked.
    r.add<TailContro>("TailContro");
    r.add<EffectEmitter>("EffectEmitter");
    r.add<HitFeedback>("HitFeedback");
    // What the stage shows of itself, and its pause.
    r.add<StageHud>("StageHud");
    r.add<StageRecord>("StageRecord");
    r.add<PausePanel>("PausePanel");
    r.add<RewardAdsSC>("RewardAdsSC");
    r.add<IntervalVideoAd>("IntervalVideoAd");
    r.add<BannerAdController>("BannerAdController");
    r.add<AdvertWords>("AdvertWords");
    // In no scene: it declares the developer switch, which the dumps and replays list.
    r.add<DevelopperMode>("DevelopperMode");
    // The menus: scene changes, the title, the stage select and the story.
    r.add<SceneMoveEffect>("SceneMoveEffect");
    r.add<SceneMoveButton>("SceneMoveButton");
    r.add<AfterNEXT>("AfterNEXT");
    r.add<FadeIn>("FadeIn");
    r.add<ThanksFade>("ThanksFade");
    r.add<ClearViewWords>("ClearViewWords");
    r.add<SleepText>("SleepText");
    r.add<Sleep>("Sleep");
    r.add<ActiveSwitch>("ActiveSwitch");
    r.add<Translator>("Translator");
    r.add<LanguageMark>("LanguageMark");
    r.add<LanguageChanger>("LanguageChanger");
    r.add<hintController>("hintController");
    r.add<StageChange>("StageChange");
    r.add<StageNumber>("StageNumber");
    r.add<StageMarker>("StageMarker");
    // Before the badges measure what covers them, the panels are where this frame has them.
    r.add<PanelFold>("PanelFold");
    r.add<UnderPanels>("UnderPanels");
    r.add<CameraMove>("CameraMove");
    r.add<StageSelectText>("StageSelectText");
    r.add<StageRecordText>("StageRecordText");
    r.add<stageSelectTutorials>("stageSelectTutorials");
    r.add<SwitchButtonSC>("SwitchButtonSC");
    r.add<ModeLabel>("ModeLabel");
    r.add<ScenarioDisplayer>("ScenarioDisplayer");
    // Music, the sound button and the smaller menu controls.
    r.add<StageSelectAudio>("StageSelectAudio");
    // In no scene: stage tracks alone, for a scene loaded once that has no stage select's audio.
    r.add<AudioRandom>("AudioRandom");
    r.add<MuteButton>("MuteButton");
    r.add<VolumeSlider>("VolumeSlider");
    r.add<OutsideOfPopup>("OutsideOfPopup");
    r.add<DeleteData>("DeleteData");
    r.add<SettingSwitch>("SettingSwitch");
    r.add<URLOpener>("URLOpener");
    // Decoration last: it only shows what play has done.
    r.add<RoseEmitter>("RoseEmitter");
    r.add<BackRoseMove>("BackRoseMove");
    r.add<StarBackMove>("StarBackMove");
    r.add<RandomRotateXYZ>("RandomRotateXYZ");
    r.add<SimpleRotate>("SimpleRotate");
    r.add<wingDrop>("wingDrop");
    r.add<ImageEffect>("ImageEffect");
    r.add<ssss>("ssss");
    r.add<sss>("sss");
}

}  // namespace cf
