# Installs the build tree into a scratch prefix, builds tests/host/consumer against the
# installed package, and runs both it and the installed cs2-host.
# Needs BUILD_DIR, SOURCE_DIR, WORK_DIR, GENERATOR, CXX_COMPILER; SANITIZE may be empty.
include(${CMAKE_CURRENT_LIST_DIR}/Consumer.cmake)
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})

if(SANITIZE)
  set(flags -DCMAKE_CXX_FLAGS=-fsanitize=${SANITIZE} -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=${SANITIZE})
endif()

run(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
cs2_consumer(${prefix} ${WORK_DIR} ${flags})
# The installed host finds the installed plug-in beside it and reads what the consumer wrote.
run(COMMAND ${prefix}/bin/cs2-host --store ${WORK_DIR}/consumer.db get renderingIntent449
    EXPECT "saturation \\(2\\)")
