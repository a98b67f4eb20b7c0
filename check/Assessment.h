#pragma once
// What dwindle-check knows of the database beyond the plan (ReportHeader),
// and what it concludes from both (Assessment): the stop at the first write,
// a refusal, a held row, a trigger's lasting effect, a right missing, the
// bytes and the time, each judged once. The report (Report.h), the table of
// values and the exit status read the assessment and judge nothing again.

#include "DatabaseMode.h"
#include "LastingEffects.h"
#include "ListingPlan.h"
#include "Rights.h"
#include "TimeModel.h"
#include "Triggers.h"
#include "WriteTrial.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dwindle::check {

// A picture that more than one row of the listing shows (persons sharing an
// IMAGEID), or that IMAGES holds several of: the rows of that id in their
// order.
struct SharedPicture {
    PictureId imageId;
    std::vector<const PlannedRow*> rows;
};

// What the report knows beyond the plan.
struct ReportHeader {
    std::string database; // "server:path" as the settings compose it
    std::string serverVersion;
    double roundTripSeconds = 0;
    DeskLoad desk;                          // what the desk gives the run now, measured around the plan (TimeModel.h)
    std::string user;                       // the program's user, as the server names it
    std::vector<std::string> schemaMissing; // the tables and columns Run reads that the database lacks
    RightsCheck rights;
    std::vector<ImagesTrigger> triggers;       // those that Run's update fires
    std::optional<std::string> listingFailure; // the failure box's text when the count or listing fails
    std::optional<std::string> updateRefusal;  // the failure box's text when the server refuses the update
    std::optional<TrialWrite> trial;           // --try-write's outcome
    std::optional<TraceCheck> traces;          // --try-write or --rehearse where a trigger leaves traces
    bool rehearsed = false;                    // --rehearse: the plan's writes were made and rolled back
    DatabaseMode mode;                         // read-only, IMAGES as a view, the server's version
    bool updateProbed = false;                 // the update was put to the server (updateRefusal holds its answer)
};

// What the server is taken to answer to Run's first write where the plan
// makes none, surest first: the write trial's answer, the refusal of the
// update probe, then the triggers' records (a use that nobody holds a right
// on); none where the write goes through as far as they tell.
std::optional<WriteRefusal> expectedRefusal(const ReportHeader& header);

// What the check concludes, every verdict judged once, before a line is
// written: the report and the exit status read it and decide nothing
// themselves (the table of values is the plan's rows, one line each).
struct Assessment {
    bool planned = false; // the listing was read (otherwise only the head's verdicts hold)
    int listed = 0;
    int count = 0;                                  // the run's count statement: the window's "of N"
    std::vector<std::pair<std::string, int>> types; // displayed type, rows; most rows first
    std::vector<std::string> nearlyJpg;             // displayed types that look like "JPG" and are not it
    std::string idType;                             // IMAGEID's type where it is not INTEGER ("VARCHAR(10)")
    bool textIds = false;                           // IMAGEID is text
    // Where the run as things are stops: its first stopping row, or null when
    // it goes to the end (or stops before its first row: listingFailure).
    const PlannedRow* stop = nullptr;
    bool stopInferred = false; // the stop's text is the records' reading, not the failure box's
    std::optional<std::string> listingFailure;
    std::vector<const PlannedRow*> stops;   // every row that stops the run, in the run's order
    std::vector<const PlannedRow*> damaged; // kept because their decode made up pixels
    std::vector<const PlannedRow*> changed; // written, and the server kept other bytes (a rehearsal tells)
    std::vector<SharedPicture> shared;
    std::vector<SharedPicture> severalPictures; // ids whose IMAGES rows differ: never written
    int handled = 0;                            // rows typed exactly "JPG"
    int write = 0, keep = 0, pass = 0;          // over all rows, the stops aside
    int writesRefused = 0;                      // stops at a write: writes once the server lets them through
    int writtenBeforeStop = 0;                  // the writes before the stop
    std::map<KeepReason, int> keeps;            // the kept rows by reason
    int profiles = 0;                           // handled pictures with a colour profile
    int profilesWritten = 0;                    // of those, written (the profile is dropped)
    std::int64_t storedBytes = 0;               // every picture Run reads
    std::int64_t afterRun = 0;                  // the same pictures after the run as things are
    std::int64_t afterFixed = 0;                // ... and after a run with the stopping rows dealt with
    double workSeconds = 0;                     // the decode and re-encode of every handled row
    double seconds = 0;                         // the whole run's expected time at the measured distance
    double secondsToStop = 0;                   // as things are, up to the stop
    RunCosts costs;                             // what the run's parts cost on this desk now
    ExpectedTime time;                          // the whole run's expected time, part by part

    // The writes.
    const PlannedRow* firstWrite = nullptr; // the first row that Run writes (or whose write is refused)
    bool trialWentThrough = false;          // --try-write's write went through
    int heldStops = 0;                      // stops at a write because another connection holds the row

    // The triggers: each use's verdict, the uses nobody holds a right on and
    // those the check cannot tell, the triggers that decide row by row, and
    // whether the records explain a refusal of the update.
    std::map<const TriggerUse*, TriggerUse::Verdict> useVerdicts;
    std::vector<std::pair<const ImagesTrigger*, const TriggerUse*>> missingUses;
    std::vector<std::pair<const ImagesTrigger*, const TriggerUse*>> untoldUses;
    std::vector<std::string> perRowTriggers;
    bool refusalExplained = false;
    // --try-write or --rehearse made no write, for a trigger's lasting effect.
    bool withheld = false;

    // For a script: 1 where the run would stop, a right that it needs is
    // missing, or a write was withheld; 0 otherwise.
    int exitStatus = 0;

    TriggerUse::Verdict verdictOf(const TriggerUse& use) const { return useVerdicts.at(&use); }
};

// How a stored type reads in the report: quoted, blanks shown, "NULL" for
// none; the types are counted by it.
std::string displayType(const RowOutcome& row);

// Judges the plan (none: only the head's verdicts) against what the check
// knows beyond it. The assessment points into both, which must outlive it.
Assessment assess(const ReportHeader& header, const ListingPlan* plan);

} // namespace dwindle::check
