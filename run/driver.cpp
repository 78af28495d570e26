#include "run/driver.h"

#include "run/cpu_time.h"
#include "run/figures.h"
#include "solver/grid_fields.h"
#include "report/output_files.h"
#include "run/pause.h"
#include "run/progress_line.h"
#include "solver/relax_sweeps.h"
#include "record/run_record.h"
#include "report/report_writer.h"
#include "solver/storage_pages.h"
#include "run/sweeps_setting.h"
#include "run/workers_setting.h"
#include "services/division_check.h"
#include "workers/exchange.h"
#include "workers/split.h"
#include "workers/team.h"
#include "platform/idle_wait.h"
#include "platform/process_times.h"
#include "services/env_flag.h"

namespace relax19::bench {
namespace {

std::int32_t iterationCount = 0;
float gosa = 0.0f;
float cpuSeconds = 0.0f;
float mflops = 0.0f;
float score = 0.0f;
float startPair[2];
float endPair[2];
RunConditions rehearsalConditions;
RunConditions measuredConditions;

int workerCount = 1;
int workerProcessors[workers::maxThreads];

// Only the sweeps lie between the two readings. With more than one worker
// a worker that waits for another uses no processor time, so the figure
// is the time that passed between them, every worker started after the
// first and finished before the second; the process's processor time is
// read beside it. One worker's figure is the processor time, the wall
// clock read beside it. What the run ran beside is read outside them all.
void timedRun(RunConditions& conditions) {
    readConditionsBefore(conditions);
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    if (workerCount == 1) {
        start = platform::steadyMicroseconds();
        cpuTimeSinceLastCall(startPair);
        relaxSweeps(iterationCount, gosa);
        cpuSeconds = static_cast<float>(cpuTimeSinceLastCall(endPair));
        end = platform::steadyMicroseconds();
    } else {
        cpuTimeSinceLastCall(startPair);
        start = platform::steadyMicroseconds();
        relaxSweeps(iterationCount, gosa);
        end = platform::steadyMicroseconds();
        cpuTimeSinceLastCall(endPair);
        // The ranks sweep the same count: the slowest one's time is the run's.
        cpuSeconds = static_cast<float>(workers::slowestSeconds(static_cast<double>(end - start) / 1.0e6));
    }
    // A clock that went back (a scripted one) measured nothing.
    readConditionsAfter(conditions, end >= start ? static_cast<double>(end - start) / 1.0e6 : 0.0,
                        static_cast<double>(endPair[0]) + static_cast<double>(endPair[1]), workers::teamThreads());
}

// The storage planes this process sets up: all of them, or a rank's slab
// and the planes beside it, which are all its sweeps read. Rank 0 sets up
// all: its fields become the whole grid's once the slabs are gathered.
struct Planes {
    int first;
    int last;
};
Planes planesOfProcess() {
    if (workers::rankIndex() == 0) return {1, mkmax};
    const workers::Slab slab = workers::slabOfRank(workers::rankIndex(), workers::rankCount(), kmax - 1);
    return {slab.first - 1, slab.last + 1};
}

// Each thread's share of them, set up by that thread: the system places a
// page where it is first touched.
void setUpPlanesOfThread(int thread, void* context) {
    const Planes& planes = *static_cast<const Planes*>(context);
    const int threads = workers::teamThreads();
    const int count = planes.last - planes.first + 1;
    initFieldsPlanes(planes.first + thread * count / threads, planes.first + (thread + 1) * count / threads - 1);
}

// A report line from rank 0: the other ranks of a job write none.
template <std::size_t N>
void reportLineOnce(const ReportItem (&items)[N]) {
    if (workers::rankIndex() == 0) reportLine(items);
}

}  // namespace

void setUpProblem() {
    prepareStoragePages();
    relaxFactor = 0.8f;
    imax = 256;
    jmax = 128;
    kmax = 128;
    Planes planes = planesOfProcess();
    if (workers::teamThreads() == 1)
        initFieldsPlanes(planes.first, planes.last);
    else
        workers::runOnTeam(setUpPlanesOfThread, &planes);
}

void runBenchmark() {
    // The ranks of a job read the same settings: rank 0 refuses them, once,
    // for all (and the job ends with it), before the others read them; one
    // that then refuses what rank 0 took says so itself.
    if (workers::rankIndex() != 0) workers::meetRankZero();
    refuseSharedRecordFile();
    refuseRanksOfRun();
    const int workersAsked = workersOfRun(workerProcessors, workers::maxThreads);
    const std::int32_t fixedSweeps = fixedSweepsOfRun();
    if (workers::rankIndex() == 0) workers::meetRankZero();
    workerCount = (workersAsked > 1 ? workersAsked : 1) * workers::rankCount();
    noteRunStart();
    services::checkDivisionFlaw();

    // Set-up.
    if (workersAsked > 0) workers::startTeam(workersAsked, workerProcessors);
    setUpProblem();
    const double flops = flopsPerSweep(imax, jmax, kmax);
    reportLineOnce({textItem(" mimax="), integerItem(mimax), textItem(" mjmax="), integerItem(mjmax),
                    textItem(" mkmax="), integerItem(mkmax)});
    reportLineOnce({textItem(" imax="), integerItem(imax), textItem(" jmax="), integerItem(jmax), textItem(" kmax="),
                    integerItem(kmax)});

    // Rehearsal: 3 sweeps for each worker, so that every one of them takes
    // part, as in the measured run.
    iterationCount = rehearsalSweeps * workerCount;
    reportLineOnce({textItem(" Start rehearsal measurement process.")});
    reportLineOnce({textItem(" Measure the performance in 3 times.")});
    platform::idleFor(settleMilliseconds);
    timedRun(rehearsalConditions);
    mflops = rehearsalMflops(iterationCount, flops, cpuSeconds);
    reportLineOnce({textItem("  MFLOPS:"), realItem(mflops), textItem("  time(s):"), realItem(cpuSeconds),
                    realItem(gosa)});
    const RunFigures rehearsal {iterationCount, cpuSeconds, mflops, gosa};

    // Calibration, unless the count is fixed: then the rehearsal is only
    // reported, and the record says the count was not calibrated.
    iterationCount = fixedSweeps > 0 ? fixedSweeps : calibratedIterationCount(cpuSeconds, rehearsal.sweeps);
    if (fixedSweeps > 0) noteSweepsFixed();
    reportLineOnce({textItem("Now, start the actual measurement process.")});
    reportLineOnce({textItem("The loop will be excuted in"), integerItem(iterationCount), textItem(" times.")});
    reportLineOnce({textItem("This will take about one minute.")});
    reportLineOnce({textItem("Wait for a while.")});

    // Measured run, continuing from the fields the rehearsal left.
    workers::clearThreadSeconds();
    // On rank 0's terminal alone, as its report.
    if (workers::rankIndex() == 0)
        startProgressLine(static_cast<float>(iterationCount * (static_cast<double>(rehearsal.seconds) / rehearsal.sweeps)));
    timedRun(measuredConditions);
    stopProgressLine();
    // Rank 0's fields become the whole grid's, for the record's digest.
    workers::gatherSlabs(gridFields.solution, planeElements, kmax - 1);
    workers::gatherSlabs(gridFields.nextSolution, planeElements, kmax - 1);
    mflops = measuredMflops(iterationCount, flops, cpuSeconds);
    reportLineOnce({textItem(" Loop executed for "), integerItem(iterationCount), textItem(" times")});
    reportLineOnce({textItem(" Gosa :"), realItem(gosa)});
    reportLineOnce({textItem(" MFLOPS:"), realItem(mflops), textItem("  time(s):"), realItem(cpuSeconds)});
    score = scoreOf(mflops);
    reportLineOnce({textItem(" Score based on Pentium III 600MHz :"), realItem(score)});

    // Verdict and record, beside the report, before the pause: a run ended
    // there keeps them. Rank 0's alone, its fields the whole grid's.
    if (workers::rankIndex() != 0) return;
    judgeAndRecordRun(rehearsal, {iterationCount, cpuSeconds, mflops, gosa}, score, rehearsalConditions,
                      measuredConditions);

    // For scripts and batch systems: the run ends with its report and
    // record, and reads nothing.
    if (!services::isEnvFlagSet("RELAX19_NO_PAUSE")) pauseAtEnd("", 0);
}

}  // namespace relax19::bench
