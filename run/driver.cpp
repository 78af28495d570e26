#include "run/driver.h"

#include "run/cpu_time.h"
#include "run/figures.h"
#include "solver/grid_fields.h"
#include "report/output_files.h"
#include "run/pause.h"
#include "solver/relax_sweeps.h"
#include "record/run_record.h"
#include "report/report_writer.h"
#include "solver/storage_pages.h"
#include "services/division_check.h"

namespace relax19::bench {
namespace {

constexpr std::int32_t rehearsalSweeps = 3;

std::int32_t iterationCount = 0;
float gosa = 0.0f;
float cpuSeconds = 0.0f;
float mflops = 0.0f;
float score = 0.0f;
float startPair[2];
float endPair[2];

// Only the sweeps lie between the two readings.
void timedRun() {
    cpuTimeSinceLastCall(startPair);
    relaxSweeps(iterationCount, gosa);
    cpuSeconds = static_cast<float>(cpuTimeSinceLastCall(endPair));
}

}  // namespace

void setUpProblem() {
    prepareStoragePages();
    relaxFactor = 0.8f;
    imax = 256;
    jmax = 128;
    kmax = 128;
    initFields();
}

void runBenchmark() {
    refuseSharedRecordFile();
    noteRunStart();
    services::checkDivisionFlaw();

    // Set-up.
    setUpProblem();
    const double flops = flopsPerSweep(imax, jmax, kmax);
    reportLine({textItem(" mimax="), integerItem(mimax), textItem(" mjmax="), integerItem(mjmax),
                textItem(" mkmax="), integerItem(mkmax)});
    reportLine({textItem(" imax="), integerItem(imax), textItem(" jmax="), integerItem(jmax), textItem(" kmax="),
                integerItem(kmax)});

    // Rehearsal.
    iterationCount = rehearsalSweeps;
    reportLine({textItem(" Start rehearsal measurement process.")});
    reportLine({textItem(" Measure the performance in 3 times.")});
    timedRun();
    mflops = rehearsalMflops(iterationCount, flops, cpuSeconds);
    reportLine({textItem("  MFLOPS:"), realItem(mflops), textItem("  time(s):"), realItem(cpuSeconds),
                realItem(gosa)});
    const RunFigures rehearsal {iterationCount, cpuSeconds, mflops, gosa};

    // Calibration.
    iterationCount = calibratedIterationCount(cpuSeconds);
    reportLine({textItem("Now, start the actual measurement process.")});
    reportLine({textItem("The loop will be excuted in"), integerItem(iterationCount), textItem(" times.")});
    reportLine({textItem("This will take about one minute.")});
    reportLine({textItem("Wait for a while.")});

    // Measured run, continuing from the fields the rehearsal left.
    timedRun();
    mflops = measuredMflops(iterationCount, flops, cpuSeconds);
    reportLine({textItem(" Loop executed for "), integerItem(iterationCount), textItem(" times")});
    reportLine({textItem(" Gosa :"), realItem(gosa)});
    reportLine({textItem(" MFLOPS:"), realItem(mflops), textItem("  time(s):"), realItem(cpuSeconds)});
    score = scoreOf(mflops);
    reportLine({textItem(" Score based on Pentium III 600MHz :"), realItem(score)});

    // Verdict and record, beside the report, before the pause: a run ended
    // there keeps them.
    judgeAndRecordRun(rehearsal, {iterationCount, cpuSeconds, mflops, gosa}, score);

    pauseAtEnd("", 0);
}

}  // namespace relax19::bench
