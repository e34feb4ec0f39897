# DVD multiplexer: mplex (mjpegtools) is the reference of the multiplexer
# benchmark (bc does its arithmetic); python3 reads the decoded sub-picture images in the host checks.
ensure_packages mjpegtools python3 bc
