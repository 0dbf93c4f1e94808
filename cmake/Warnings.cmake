# Warnings for the project's own targets; call planner_warnings(target).
function(planner_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wimplicit-fallthrough)
  # GCC 12's flow-based warnings misfire on inlined std::string and Asio code once the
  # optimiser runs (false -Wrestrict, -Wstringop-overflow, -Warray-bounds and
  # -Wmaybe-uninitialized reports).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE
      $<$<NOT:$<CONFIG:Debug>>:-Wno-restrict -Wno-stringop-overflow -Wno-array-bounds
       -Wno-maybe-uninitialized>)
  endif()
  if(PLANNER_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(PLANNER_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
