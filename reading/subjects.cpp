// The table of subject names, built with the content file from the content
// sources, so that the grid and the page headers name the pages they open.
#include "reading/reading.h"
#include "texts/subjects.h"

namespace talo {

const char* const sta[subject_count] = {
    txt::sta_text[0],  txt::sta_text[1],  txt::sta_text[2],  txt::sta_text[3],  txt::sta_text[4],
    txt::sta_text[5],  txt::sta_text[6],  txt::sta_text[7],  txt::sta_text[8],  txt::sta_text[9],
    txt::sta_text[10], txt::sta_text[11], txt::sta_text[12], txt::sta_text[13],
};

}  // namespace talo
