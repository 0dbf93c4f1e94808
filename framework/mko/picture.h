// TPictType: the kinds of code that have a configured picture (edit mask). A kind is a
// number; [pictures] N=... in the host configuration gives the picture of kind N.
#pragma once

namespace framework {

enum class TPictType : int {
  ptNenhum = 0,        // no picture
  ptArvProcesso = 13,  // process tree code
};

}  // namespace framework
