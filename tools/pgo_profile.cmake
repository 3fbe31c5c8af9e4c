# The profile of a profile-guided build (NVET_PGO), run by the build as
#   cmake -DARGS=FILE -P tools/pgo_profile.cmake
# FILE (written when the main build is configured) sets SOURCE_DIR, WORK
# (this profile's folder in the main build), GENERATOR, JOBS and SUB_ARGS,
# the cache settings of the instrumented build.
#
# It configures (once, and again when SUB_ARGS change) and builds an
# instrumented nvet in WORK/build from the same sources, and when that program
# is newer than the profile, runs it on the training inputs: a generated
# nodelist (tools/train_nodelist.cc, always the same bytes) and the shipped
# sample, checked with the shipped configuration with -a -p -h -k, with
# --fts, and with --json into a file. The counts land in WORK/profile, one
# file per object, under the object's path below its build folder: the main
# build's objects have the same paths below theirs. WORK/profile.stamp is
# touched only when a new profile was made, so an unchanged program leaves the
# main build's objects alone.
cmake_minimum_required(VERSION 3.25)
include(${ARGS})

set(build ${WORK}/build)
set(profile ${WORK}/profile)
set(train ${WORK}/train)
set(stamp ${WORK}/profile.stamp)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "profile-guided build: ${what} failed (${rc}); -DNVET_PGO=OFF builds without it")
  endif()
endfunction()

if(NOT EXISTS ${build}/args.stamp OR ${ARGS} IS_NEWER_THAN ${build}/args.stamp)
  message(STATUS "profile-guided build: configuring the instrumented build")
  file(REMOVE_RECURSE ${build})
  run("configuring the instrumented build"
      ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR} ${SUB_ARGS}
      -DNVET_PGO=OFF -DNVET_TESTS=OFF -DNVET_PGO_GENERATE=${profile})
  file(TOUCH ${build}/args.stamp)
endif()
# As many jobs as the outer build runs (make -jN, CMAKE_BUILD_PARALLEL_LEVEL),
# else JOBS. The outer make's job slots are not handed down to this build.
set(jobs ${JOBS})
if("$ENV{MAKEFLAGS}" MATCHES "(^| )-j *([0-9]+)")
  set(jobs ${CMAKE_MATCH_2})
elseif("$ENV{CMAKE_BUILD_PARALLEL_LEVEL}" MATCHES "^[0-9]+$")
  set(jobs $ENV{CMAKE_BUILD_PARALLEL_LEVEL})
endif()
message(STATUS "profile-guided build: building the instrumented nvet (${jobs} jobs)")
run("building the instrumented nvet"
    ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MAKELEVEL --unset=MFLAGS
    ${CMAKE_COMMAND} --build ${build} -j ${jobs} --target nvet nvet_train_nodelist)

set(program ${build}/nvet)
set(generator ${build}/nvet_train_nodelist)
if(EXISTS ${stamp} AND NOT ${program} IS_NEWER_THAN ${stamp}
   AND NOT ${generator} IS_NEWER_THAN ${stamp} AND NOT ${CMAKE_CURRENT_LIST_FILE} IS_NEWER_THAN ${stamp})
  return()
endif()

message(STATUS "profile-guided build: training the instrumented nvet")
file(REMOVE_RECURSE ${profile} ${train})
file(MAKE_DIRECTORY ${profile} ${train})
set(list ${train}/train.ndl)
run("generating the training nodelist" ${generator} 3000000 7 ${list})
set(cfg -c ${SOURCE_DIR}/nvet.cfg)
set(n 0)
foreach(input ${list} ${SOURCE_DIR}/sample/nodelist.smp)
  foreach(extra "" --fts --json=${train}/run.json)
    math(EXPR n "${n} + 1")
    execute_process(COMMAND ${program} -a -p -h -k ${cfg} ${extra} ${input}
                    OUTPUT_FILE ${train}/run${n}.txt ERROR_FILE ${train}/run${n}.console
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "profile-guided build: training run ${n} (${extra} ${input}) "
                          "ended with ${rc}: see ${train}/run${n}.console")
    endif()
  endforeach()
endforeach()
file(GLOB_RECURSE counts ${profile}/*.gcda)
if(NOT counts)
  message(FATAL_ERROR "profile-guided build: the training runs left no profile in ${profile}")
endif()
file(TOUCH ${stamp})
