// The media engine against the floor of FFmpeg driven directly: decoding a FLAC and an MP3
// file to the null sink without pacing, the same with the equaliser on, and the time from
// start to the first sample handed to the sink.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include "omxal/OMXAL.h"

extern char** environ;

namespace {

using namespace omxal;

// Sixty seconds of stereo 44.1 kHz test music (a chord over pink noise), made once.
struct Files {
  std::string dir, flac, mp3;
  Files() {
    char pattern[] = "/tmp/engine-bench-XXXXXX";
    dir = mkdtemp(pattern);
    flac = dir + "/music.flac";
    mp3 = dir + "/music.mp3";
    const std::string source =
        "aevalsrc=0.2*sin(2*PI*220*t)+0.15*sin(2*PI*277*t)+0.1*sin(2*PI*330*t)|"
        "0.2*sin(2*PI*165*t)+0.15*sin(2*PI*440*t):s=44100:d=60";
    make({"-f", "lavfi", "-i", source, "-f", "lavfi", "-i", "anoisesrc=d=60:c=pink:a=0.2:r=44100",
          "-filter_complex", "[1]aformat=channel_layouts=stereo[n];[0][n]amix=inputs=2",
          "-sample_fmt", "s16", flac});
    make({"-i", flac, "-b:a", "256k", mp3});
    setenv("ZELIO_AUDIO_SINK", "null", 1);
    setenv("ZELIO_AUDIO_SPEED", "unpaced", 1);
  }
  ~Files() { std::filesystem::remove_all(dir); }
  static void make(std::vector<std::string> args) {
    args.insert(args.begin(), {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    int status = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) == 0) {
      waitpid(pid, &status, 0);
    }
  }
  const std::string& path(int which) const { return which == 0 ? flac : mp3; }
};

const Files& files() {
  static Files f;
  return f;
}

struct EndWaiter {
  std::mutex mutex;
  std::condition_variable cv;
  bool ended = false;
  static void callback(PlayerInterface*, void* context, XAuint32 event) {
    auto* w = static_cast<EndWaiter*>(context);
    if (event != XA_PLAYEVENT_HEADATEND) return;
    std::lock_guard<std::mutex> lock(w->mutex);
    w->ended = true;
    w->cv.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [&] { return ended; });
  }
};

// Builds engine and player for a file; null on failure.
struct Built {
  EngineInterface* engine = nullptr;
  PlayerInterface* player = nullptr;
  ~Built() {
    if (player) player->destroy();
    if (engine) engine->destroy();
  }
};

bool build(Built& b, const std::string& path, bool eq, EndWaiter* waiter, int* position) {
  const XAEngineOption option = {XA_ENGINEOPTION_THREADSAFE, XA_BOOLEAN_TRUE};
  if (createEngine(&b.engine, 1, &option, 0, nullptr, nullptr) != XA_RESULT_SUCCESS) return false;
  if (b.engine->realize(XA_BOOLEAN_FALSE) != XA_RESULT_SUCCESS) return false;
  XADataLocator_URI uri = {XA_DATALOCATOR_URI, reinterpret_cast<const XAchar*>(path.c_str())};
  XADataSource source = {&uri, nullptr};
  XADataLocator_OutputMix mix = {XA_DATALOCATOR_OUTPUTMIX, nullptr};
  XADataSink sink = {&mix, nullptr};
  if (b.engine->createMediaPlayer(&b.player, &source, nullptr, &sink, nullptr, nullptr, nullptr, 0,
                                  nullptr, nullptr) != XA_RESULT_SUCCESS) {
    return false;
  }
  if (eq) {
    static const int kLevels[XA_EQUALIZER_BANDS] = {4, 3, -2, 1, -3, 2, 5, -4, 3, 2};
    b.player->enableEqualizer(XA_BOOLEAN_TRUE);
    for (int band = 0; band < XA_EQUALIZER_BANDS; ++band)
      b.player->setBandLevel(band, kLevels[band]);
  }
  if (position) b.player->setPositionLocation(position);
  if (b.player->realize(XA_BOOLEAN_FALSE) != XA_RESULT_SUCCESS) return false;
  if (waiter) {
    b.player->registerCallback(&EndWaiter::callback, waiter);
    b.player->setCallbackEventsMask(XA_PLAYEVENT_HEADATEND);
  }
  return true;
}

void engineDecode(benchmark::State& state, bool eq) {
  const std::string& path = files().path(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    EndWaiter waiter;
    Built b;
    if (!build(b, path, eq, &waiter, nullptr)) {
      state.SkipWithError("cannot build the player");
      return;
    }
    b.player->setPlayState(XA_PLAYSTATE_PLAYING);
    waiter.wait();
  }
  state.SetLabel(state.range(0) == 0 ? "flac" : "mp3");
}

void BM_EngineDecode(benchmark::State& state) { engineDecode(state, false); }
void BM_EngineDecodeEqualiser(benchmark::State& state) { engineDecode(state, true); }

// The floor: open, decode and convert to the engine's output format on one thread.
void directDecode(const std::string& path, benchmark::State& state) {
  {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(fmt, nullptr) < 0) {
      state.SkipWithError("cannot open");
      return;
    }
    const int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const AVCodecParameters* par = fmt->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, par);
    avcodec_open2(ctx, codec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwrContext* swr = nullptr;
    std::vector<uint8_t> out;
    int64_t frames = 0;
    auto drain = [&] {
      while (avcodec_receive_frame(ctx, frame) == 0) {
        const bool s16 = frame->format == AV_SAMPLE_FMT_S16 || frame->format == AV_SAMPLE_FMT_S16P;
        if (!swr) {
          swr_alloc_set_opts2(&swr, &frame->ch_layout, s16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S32,
                              frame->sample_rate, &frame->ch_layout,
                              static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                              nullptr);
          swr_init(swr);
        }
        const int cap = swr_get_out_samples(swr, frame->nb_samples);
        out.resize(static_cast<size_t>(cap) * frame->ch_layout.nb_channels * 4);
        uint8_t* dst = out.data();
        frames += swr_convert(swr, &dst, cap, const_cast<const uint8_t**>(frame->extended_data),
                              frame->nb_samples);
        benchmark::DoNotOptimize(out.data());
        av_frame_unref(frame);
      }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
      if (pkt->stream_index == stream) avcodec_send_packet(ctx, pkt);
      av_packet_unref(pkt);
      drain();
    }
    avcodec_send_packet(ctx, nullptr);
    drain();
    benchmark::DoNotOptimize(frames);
    swr_free(&swr);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
  }
}

void BM_DirectDecode(benchmark::State& state) {
  const std::string& path = files().path(static_cast<int>(state.range(0)));
  for (auto _ : state) directDecode(path, state);
  state.SetLabel(state.range(0) == 0 ? "flac" : "mp3");
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Times the process's threads went to sleep (and so woke up again), those ended included.
double sleeps() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_nvcsw);
}

// CPU seconds the live threads of this process named `name` have run (schedstat).
double threadCpu(const std::string& name) {
  double seconds = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string taskName;
    std::getline(comm, taskName);
    if (taskName != name) continue;
    std::ifstream stat(task.path() / "schedstat");
    double ns = 0;
    stat >> ns;
    seconds += ns * 1e-9;
  }
  return seconds;
}

// The CPU time one timed sleep and wake-up of a thread costs here, the way the output waits
// for its sink (a median of 5 runs of 20 sleeps of `period`).
double wakeupCpu(std::chrono::microseconds period) {
  std::vector<double> runs;
  for (int run = 0; run < 5; ++run) {
    timespec a{}, b{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
    auto due = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) std::this_thread::sleep_until(due += period);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
    runs.push_back((static_cast<double>(b.tv_sec - a.tv_sec) +
                    static_cast<double>(b.tv_nsec - a.tv_nsec) * 1e-9) /
                   20);
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

// The engine (unpaced, to the null sink) against the in-process FFmpeg decode, alternated in
// one run: engine time / FFmpeg time. Goals: 1.1 with the equaliser off, 1.25 with it on.
void BM_EngineVersusFfmpeg(benchmark::State& state) {
  const std::string& path = files().path(static_cast<int>(state.range(0)));
  const bool eq = state.range(1) != 0;
  using Clock = std::chrono::steady_clock;
  Clock::duration engineTime{}, directTime{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    directDecode(path, state);
    const auto t1 = Clock::now();
    EndWaiter waiter;
    {
      Built b;
      if (!build(b, path, eq, &waiter, nullptr)) {
        state.SkipWithError("cannot build the player");
        return;
      }
      b.player->setPlayState(XA_PLAYSTATE_PLAYING);
      waiter.wait();
    }
    const auto t2 = Clock::now();
    directTime += t1 - t0;
    engineTime += t2 - t1;
  }
  state.counters["engine/ffmpeg"] = std::chrono::duration<double>(engineTime).count() /
                                    std::chrono::duration<double>(directTime).count();
  state.counters["goal"] = eq ? 1.25 : 1.1;
  state.SetLabel(std::string(state.range(0) == 0 ? "flac" : "mp3") + (eq ? " eq on" : " eq off"));
}

// Real-time playback (paced at eight times real time, so a run is short; the work per second
// of music is the same: the null sink's two-second periods, 250 ms apart): CPU time of the
// whole process per second of music, against FFmpeg's decode alone of the same file. Goals:
// 1.5 ms/s with the equaliser off, 2.0 ms/s on, for a decode of 1.2 ms/s (1.25x and 1.67x of
// the floor). Beside it where the time goes: the decode and output threads, their wake-ups per
// second of music and what a bare timed wake-up costs on this machine, measured in the same
// run (on a virtual machine far more than on a device), and the ratio without the wake-ups'
// cost.
void BM_RealTimeCpu(benchmark::State& state) {
  const std::string& path = files().flac;
  const bool eq = state.range(0) != 0;
  const double musicSeconds = 60;
  double engineCpu = 0, directCpu = 0, engineSleeps = 0, decodeCpu = 0, outputCpu = 0;
  setenv("ZELIO_AUDIO_SPEED", "8", 1);
  for (auto _ : state) {
    // The floor is a short burst (about 70 ms) that a busy neighbour can stretch or a quiet
    // moment shrink by a fifth: the median of five decodes.
    std::vector<double> floors;
    for (int i = 0; i < 5; ++i) {
      const double c0 = cpuSeconds();
      directDecode(path, state);
      floors.push_back(cpuSeconds() - c0);
    }
    std::nth_element(floors.begin(), floors.begin() + 2, floors.end());
    const double c1 = cpuSeconds();
    const double s1 = sleeps();
    EndWaiter waiter;
    {
      Built b;
      if (!build(b, path, eq, &waiter, nullptr)) {
        state.SkipWithError("cannot build the player");
        break;
      }
      b.player->setPlayState(XA_PLAYSTATE_PLAYING);
      waiter.wait();
      decodeCpu += threadCpu("omxal decode");
      outputCpu += threadCpu("omxal output");
    }
    const double c2 = cpuSeconds();
    engineSleeps += sleeps() - s1;
    directCpu += floors[2];
    engineCpu += c2 - c1;
  }
  setenv("ZELIO_AUDIO_SPEED", "unpaced", 1);
  const double wakeup = wakeupCpu(std::chrono::milliseconds(25));
  const double runs = static_cast<double>(state.iterations());
  state.counters["engine_ms_per_s"] = engineCpu * 1000 / (runs * musicSeconds);
  state.counters["ffmpeg_ms_per_s"] = directCpu * 1000 / (runs * musicSeconds);
  state.counters["decode_ms_per_s"] = decodeCpu * 1000 / (runs * musicSeconds);
  state.counters["output_ms_per_s"] = outputCpu * 1000 / (runs * musicSeconds);
  state.counters["engine/ffmpeg"] = engineCpu / directCpu;
  state.counters["wakeups_per_s"] = engineSleeps / (runs * musicSeconds);
  state.counters["wakeup_us"] = wakeup * 1e6;
  state.counters["less_wakeups/ffmpeg"] = (engineCpu - engineSleeps * wakeup) / directCpu;
  state.counters["goal"] = eq ? 2.0 / 1.2 : 1.5 / 1.2;
  state.SetLabel(eq ? "flac 16/44.1 eq on" : "flac 16/44.1 eq off");
}

// From the play call to the first sample handed to the sink (the position moves when the
// sink takes its first block), with the player already built; and the whole way from
// building the engine.
void startToFirstSample(benchmark::State& state, bool includeBuild) {
  const std::string& path = files().path(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    int position = 0;
    Built b;
    const auto begin = std::chrono::steady_clock::now();
    if (!build(b, path, false, nullptr, &position)) {
      state.SkipWithError("cannot build the player");
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    b.player->setPlayState(XA_PLAYSTATE_PLAYING);
    while (__atomic_load_n(&position, __ATOMIC_RELAXED) == 0) std::this_thread::yield();
    const auto first = std::chrono::steady_clock::now();
    state.SetIterationTime(
        std::chrono::duration<double>(first - (includeBuild ? begin : start)).count());
  }
  state.SetLabel(state.range(0) == 0 ? "flac" : "mp3");
}

void BM_StartToFirstSample(benchmark::State& state) { startToFirstSample(state, false); }
void BM_BuildAndStartToFirstSample(benchmark::State& state) { startToFirstSample(state, true); }

BENCHMARK(BM_DirectDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineVersusFfmpeg)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RealTimeCpu)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EngineDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineDecodeEqualiser)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartToFirstSample)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_BuildAndStartToFirstSample)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

}  // namespace
