"""Headless Chromium driven by Selenium, as the settings page's browser tests use it: a fresh
profile each time, the browser's console kept, screenshots saved where CMake says
(CS2_SERVE_SCREENSHOTS). A test run without Chromium or its driver is skipped (exit code 77
for CTest), any other missing piece fails."""

import os
import shutil
import sys
import tempfile

CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")
DRIVER = shutil.which("chromedriver") or ("/usr/bin/chromedriver" if os.path.exists("/usr/bin/chromedriver") else None)
SKIPPED = 77
SCREENSHOTS = os.environ.get("CS2_SERVE_SCREENSHOTS", tempfile.mkdtemp(prefix="cs2-serve-shots-"))

if CHROMIUM is None or DRIVER is None:
    print("chromium or chromedriver is not installed: the browser tests are skipped", file=sys.stderr)
    sys.exit(SKIPPED)

from selenium import webdriver  # noqa: E402  (only once the browser is known to be there)
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import Select, WebDriverWait  # noqa: E402

LONGEST_WAIT = 20  # seconds a test waits for the page before it fails


def new_browser(width=1280, height=1000, javascript=True):
    """Headless Chromium with a profile of its own, its console log kept; javascript=False
    turns scripts off for every page, as a person may."""
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    profile = tempfile.mkdtemp(prefix="cs2-serve-profile-")
    for argument in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                     "--window-size=%d,%d" % (width, height)]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox does not run as root
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    if not javascript:
        options.add_experimental_option("prefs", {"profile.managed_default_content_settings.javascript": 2})
    driver = webdriver.Chrome(service=Service(DRIVER), options=options)
    driver.cs2_profile = profile
    return driver


def close_browser(driver):
    driver.quit()
    shutil.rmtree(driver.cs2_profile, ignore_errors=True)


def script_errors(driver):
    """The console's errors that are not the page's expected refusals: any script error,
    refused resource or security violation, and any failed fetch of a page file. Refusals of
    the API (a wrong password, a refused save) are answers the page shows, not errors."""
    errors = []
    for entry in driver.get_log("browser"):
        if entry["level"] != "SEVERE":
            continue
        expected = entry.get("source") == "network" and "/api/" in entry["message"]
        if not expected:
            errors.append(entry["message"])
    return errors


def screenshot(driver, name, element=None):
    """The window as it shows element in its middle, or the top of the page."""
    if element is None:
        driver.execute_script("window.scrollTo(0, 0);")
    else:
        driver.execute_script("arguments[0].scrollIntoView({block: 'center'});", element)
    os.makedirs(SCREENSHOTS, exist_ok=True)
    path = os.path.join(SCREENSHOTS, name + ".png")
    driver.save_screenshot(path)
    return path


def wait_for(driver, condition, message):
    return WebDriverWait(driver, LONGEST_WAIT, poll_frequency=0.05).until(lambda _: condition(), message)


__all__ = ["ActionChains", "By", "Keys", "Select", "new_browser", "close_browser", "script_errors", "screenshot", "wait_for"]
