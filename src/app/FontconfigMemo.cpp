/*
 * Stands in front of fontconfig's FcConfigSubstitute and FcFontMatch and answers a repeated
 * question from memory. Each call hashes the pattern, looks for an equal one in a table, and on a
 * miss asks the real function and stores copies of question and answer. One Memo, shared by all
 * threads, holds both tables and the counts under a mutex, while an atomic flag lets calls bypass
 * the tables when the memo is off. The real functions run outside the mutex, so two threads can
 * miss on the same question together.
 */
#include "app/FontconfigMemo.h"

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace velodna {

namespace {

// One question and its answer. Both patterns are the memo's own copies.
struct Answer {
    FcPattern* question = nullptr;
    FcPattern* answer = nullptr; // the substituted pattern, or the match (may be null)
    FcResult result = FcResultMatch;
};

class Memo {
  public:
    std::atomic<bool> on{false};

    // The copy of an earlier answer to this question, or false.
    bool substitution(FcPattern* pattern, FcChar32 hash);
    // True means the question was known, not that a font was found: a remembered failure returns
    // true with *answer null and its stored result.
    bool match(FcPattern* pattern, FcChar32 hash, FcPattern** answer, FcResult* result);
    // Takes `question` and `answer`.
    void keepSubstitution(FcChar32 hash, FcPattern* question, FcPattern* answer);
    void keepMatch(FcChar32 hash, FcPattern* question, FcPattern* answer, FcResult result);
    void clear();
    FontconfigMemoCounts counts();
    void resetCounts();

  private:
    std::mutex mutex_;
    // Keyed by FcPatternHash. Different patterns may share a hash, so a hash selects candidates
    // and FcPatternEqual decides: with two patterns under hash 7, both are compared.
    std::unordered_multimap<FcChar32, Answer> substitutions_, matches_;
    FontconfigMemoCounts counts_;
};

Memo& memo()
{
    static Memo* m = new Memo; // never destroyed: fontconfig may be asked during exit
    return *m;
}

template <class Function>
Function fontconfigFunction(const char* name)
{
    // RTLD_NEXT starts the search after this object, so it finds fontconfig's definition. An
    // ordinary lookup could return the function defined below, which would then call itself.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Checked before a substitution is kept, which is why replaceContents can treat every binding that
// isn't weak as strong.
bool bindsAnyValueAsSame(const FcPattern* p)
{
    FcPatternIter it;
    FcPatternIterStart(p, &it);
    if (!FcPatternIterIsValid(p, &it))
        return false;
    do {
        const int n = FcPatternIterValueCount(p, &it);
        for (int i = 0; i < n; ++i) {
            FcValue value;
            FcValueBinding binding = FcValueBindingStrong;
            if (FcPatternIterGetValue(p, &it, i, &value, &binding) == FcResultMatch &&
                binding == FcValueBindingSame)
                return true;
        }
    } while (FcPatternIterNext(p, &it));
    return false;
}

// Makes `to` hold what `from` holds: every value, in order, with its
// binding (weak or strong; see bindsAnyValueAsSame).
void replaceContents(FcPattern* to, const FcPattern* from)
{
    // The names are copied out first because deleting an object changes the pattern that the
    // iterator walks and may free the name it returned.
    std::vector<std::string> objects;
    FcPatternIter it;
    FcPatternIterStart(to, &it);
    if (FcPatternIterIsValid(to, &it)) {
        do
            objects.emplace_back(FcPatternIterGetObject(to, &it));
        while (FcPatternIterNext(to, &it));
    }
    for (const std::string& object : objects)
        FcPatternDel(to, object.c_str());
    FcPatternIterStart(from, &it);
    if (!FcPatternIterIsValid(from, &it))
        return;
    do {
        const char* object = FcPatternIterGetObject(from, &it);
        const int n = FcPatternIterValueCount(from, &it);
        for (int i = 0; i < n; ++i) {
            FcValue value;
            FcValueBinding binding = FcValueBindingStrong;
            if (FcPatternIterGetValue(from, &it, i, &value, &binding) != FcResultMatch)
                continue;
            // FcTrue appends, so values keep their order, which fontconfig reads as preference.
            // The binding matters too, since a weak family counts for less than a strong one in
            // matching.
            if (binding == FcValueBindingWeak)
                FcPatternAddWeak(to, object, value, FcTrue);
            else
                FcPatternAdd(to, object, value, FcTrue);
        }
    } while (FcPatternIterNext(from, &it));
}

bool Memo::substitution(FcPattern* pattern, FcChar32 hash)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto [at, end] = substitutions_.equal_range(hash);
    for (; at != end; ++at) {
        if (FcPatternEqual(at->second.question, pattern)) {
            // The real function edits the caller's pattern in place, so a hit must do the same.
            // The lock is still held, so clear() cannot take the stored answer away during the
            // copy.
            replaceContents(pattern, at->second.answer);
            ++counts_.substitutionsGivenAgain;
            return true;
        }
    }
    return false;
}

bool Memo::match(FcPattern* pattern, FcChar32 hash, FcPattern** answer, FcResult* result)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto [at, end] = matches_.equal_range(hash);
    for (; at != end; ++at) {
        if (FcPatternEqual(at->second.question, pattern)) {
            // The caller owns and may change what it is given.
            *answer = at->second.answer ? FcPatternDuplicate(at->second.answer) : nullptr;
            *result = at->second.result;
            ++counts_.matchesGivenAgain;
            return true;
        }
    }
    return false;
}

// Owns both patterns from the call on: they go into the table or are destroyed at the end.
void Memo::keepSubstitution(FcChar32 hash, FcPattern* question, FcPattern* answer)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Asked by two threads at once, or after the memo ended: kept once, or not.
        if (on.load()) {
            // Searched again because the caller's lookup and this call are separate locked steps.
            // If two threads miss on one question, the first to arrive here stores it and the
            // second destroys its copies: one kept, none given again.
            bool known = false;
            auto [at, end] = substitutions_.equal_range(hash);
            for (; at != end && !known; ++at)
                known = FcPatternEqual(at->second.question, question);
            if (!known) {
                substitutions_.emplace(hash, Answer{question, answer, FcResultMatch});
                ++counts_.substitutionsKept;
                return;
            }
        }
    }
    FcPatternDestroy(question);
    FcPatternDestroy(answer);
}

void Memo::keepMatch(FcChar32 hash, FcPattern* question, FcPattern* answer, FcResult result)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (on.load()) {
            bool known = false;
            auto [at, end] = matches_.equal_range(hash);
            for (; at != end && !known; ++at)
                known = FcPatternEqual(at->second.question, question);
            if (!known) {
                matches_.emplace(hash, Answer{question, answer, result});
                ++counts_.matchesKept;
                return;
            }
        }
    }
    FcPatternDestroy(question);
    // A null answer is a valid entry here, meaning that fontconfig found no match.
    if (answer)
        FcPatternDestroy(answer);
}

void Memo::clear()
{
    // The tables are swapped out under the lock and destroyed after it is released, so other
    // threads wait only for the swap. No lookup can still be reading an entry, as lookups finish
    // with it under the same lock.
    std::unordered_multimap<FcChar32, Answer> substitutions, matches;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        substitutions.swap(substitutions_);
        matches.swap(matches_);
    }
    for (auto* answers : {&substitutions, &matches}) {
        for (auto& [hash, a] : *answers) {
            FcPatternDestroy(a.question);
            if (a.answer)
                FcPatternDestroy(a.answer);
        }
    }
}

FontconfigMemoCounts Memo::counts()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return counts_;
}

void Memo::resetCounts()
{
    std::lock_guard<std::mutex> lock(mutex_);
    counts_ = {};
}

} // namespace

void startFontconfigMemo()
{
    Memo& m = memo();
    // Reset before the flag is set, so that no hit or kept answer of the new run is wiped from the
    // counts.
    m.resetCounts();
    m.on.store(true);
}

void stopFontconfigMemo()
{
    // The flag goes off before the tables are emptied. A thread still inside the real function
    // then either stores its answer before clear() takes the lock, and it is freed there, or finds
    // the flag off and destroys its copies.
    memo().on.store(false);
    memo().clear();
}

FontconfigMemoCounts fontconfigMemoCounts()
{
    return memo().counts();
}

} // namespace velodna

// fontconfig's own functions, as every library in the program calls them.
// fontconfig's calls inside itself do not come here.
extern "C" FcBool FcConfigSubstitute(FcConfig* config, FcPattern* p, FcMatchKind kind)
{
    using Fn = FcBool (*)(FcConfig*, FcPattern*, FcMatchKind);
    static const Fn real = velodna::fontconfigFunction<Fn>("FcConfigSubstitute");
    velodna::Memo& m = velodna::memo();
    if (!m.on.load(std::memory_order_acquire) || config || kind != FcMatchPattern || !p)
        return real(config, p, kind);
    // Hash and copy are both taken before the real call, which rewrites p; afterwards p is the
    // answer and no longer the question.
    const FcChar32 hash = FcPatternHash(p);
    if (m.substitution(p, hash))
        return FcTrue;
    FcPattern* question = FcPatternDuplicate(p);
    const FcBool done = real(config, p, kind);
    // If the substitution failed, a copy could not be made or a value is bound as "same", nothing
    // is kept and the caller still gets the real result.
    if (question && done && !velodna::bindsAnyValueAsSame(p)) {
        if (FcPattern* answer = FcPatternDuplicate(p)) {
            m.keepSubstitution(hash, question, answer);
            return done;
        }
    }
    if (question)
        FcPatternDestroy(question);
    return done;
}

extern "C" FcPattern* FcFontMatch(FcConfig* config, FcPattern* p, FcResult* result)
{
    using Fn = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);
    static const Fn real = velodna::fontconfigFunction<Fn>("FcFontMatch");
    velodna::Memo& m = velodna::memo();
    if (!m.on.load(std::memory_order_acquire) || config || !p || !result)
        return real(config, p, result);
    const FcChar32 hash = FcPatternHash(p);
    FcPattern* answer = nullptr;
    if (m.match(p, hash, &answer, result))
        return answer;
    FcPattern* question = FcPatternDuplicate(p);
    answer = real(config, p, result);
    if (question) {
        FcPattern* kept = answer ? FcPatternDuplicate(answer) : nullptr;
        // A null copy of a real answer means that duplication failed. Keeping it would record "no
        // match" for a question that has one, so the question is dropped instead.
        if (!answer || kept)
            m.keepMatch(hash, question, kept, *result);
        else
            FcPatternDestroy(question);
    }
    return answer;
}
