"""The settings page in a real browser (headless Chromium): logging in, with JavaScript and
without, the wait after failed logins, saving several values at once, a refused value, a stale
edit, resets, a stored value the plug-in cannot translate, logging out and the idle end of a
session, keyboard use and a phone's width. Each test checks the store through cs2-host
afterwards, and fails on any script error in the browser's console. Screenshots of each state
land in CS2_SERVE_SCREENSHOTS."""

import sqlite3
import time
import unittest
import urllib.parse

from browser_fixture import (ActionChains, By, Keys, Select, close_browser, new_browser, screenshot,
                             script_errors, wait_for)
from serve_fixture import PASSWORD, Server, plant_sql, run_host, stored_value


class PageTest(unittest.TestCase):
    """One browser for the class, a server of its own for each test."""

    javascript = True

    @classmethod
    def setUpClass(cls):
        cls.driver = new_browser(javascript=cls.javascript)

    @classmethod
    def tearDownClass(cls):
        close_browser(cls.driver)

    def setUp(self):
        self.server = None
        self.driver.set_window_size(1280, 1000)

    def tearDown(self):
        errors = script_errors(self.driver)
        # Off the page before its server stops, so that nothing of it runs on into the next test.
        self.driver.get("about:blank")
        self.driver.delete_all_cookies()
        if self.server is not None:
            code, err = self.server.stop()
            self.assertEqual(code, 0, err)
        self.assertEqual(errors, [], "script errors in the browser's console")

    # ---- helpers ---------------------------------------------------------------------------

    def serve(self, **options):
        self.server = Server(**options)
        return self.server

    def find(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def control(self, name):
        return self.find("value-" + name)

    def message(self, name):
        return self.find("message-" + name)

    def text_of(self, element_id):
        return self.find(element_id).text

    def wait_for(self, condition, message):
        return wait_for(self.driver, condition, message)

    def log_in(self, password=PASSWORD):
        self.driver.get(self.server.url)
        self.wait_for(lambda: self.driver.current_url.endswith("/login"), "the login page")
        field = self.find("password")
        field.clear()
        field.send_keys(password)
        self.find("submit").click()

    def open_page(self):
        self.log_in()
        self.wait_for(lambda: self.driver.current_url == self.server.url, "the settings page after the login")
        self.wait_for(lambda: self.text_of("live") == "live", "the stream of live changes")
        self.wait_for(lambda: self.driver.find_elements(By.CSS_SELECTOR, ".setting"), "the settings")

    def click(self, element):
        """A click on element once it is in the middle of the window, clear of the bar of buttons
        that stays at the window's foot."""
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'});", element)
        element.click()

    def type_text(self, name, text):
        field = self.control(name)
        field.clear()
        field.send_keys(text)

    def save(self):
        self.find("save").click()

    def status(self):
        return self.text_of("status")

    def stored(self, name):
        return stored_value(self.server.store, name)[0]


class Login(PageTest):
    def test_a_wrong_password_is_said_and_after_five_the_address_waits(self):
        self.serve()
        self.log_in("not the password")
        self.wait_for(lambda: self.text_of("message") == "Wrong password.", "the refusal")
        screenshot(self.driver, "login-wrong-password")
        for _ in range(4):
            self.log_in("not the password")
        self.wait_for(lambda: "try again in 1 s" in self.text_of("message"), "the wait after five failures")
        self.log_in()
        self.wait_for(lambda: "Too many failed logins" in self.text_of("message"),
                      "the right password refused while the address waits")
        screenshot(self.driver, "login-wait")
        self.assertTrue(self.driver.current_url.endswith("/login"))
        time.sleep(1.1)
        self.open_page()
        self.assertEqual(Select(self.control("renderingIntent449")).first_selected_option.get_attribute("value"),
                         "perceptual")


class LoginWithoutJavaScript(PageTest):
    javascript = False

    def test_the_login_form_posts_and_is_told_that_the_page_needs_javascript(self):
        self.serve()
        self.driver.get(self.server.url)
        self.wait_for(lambda: self.driver.current_url.endswith("/login"), "the login page")
        self.assertTrue(self.find("no-script").is_displayed(), "the page says it needs JavaScript before a try")
        self.find("password").send_keys(PASSWORD)
        login = self.driver.current_url
        self.find("submit").click()
        self.wait_for(lambda: self.driver.current_url != login, "the form's answer")
        screenshot(self.driver, "login-without-javascript")
        for shown in [PASSWORD, urllib.parse.quote_plus(PASSWORD), urllib.parse.quote(PASSWORD)]:
            self.assertNotIn(shown, self.driver.current_url)
        self.assertEqual(self.driver.current_url, self.server.origin + "/api/login")
        self.assertIn("turn it on for this page", self.driver.find_element(By.TAG_NAME, "body").text)
        self.assertEqual(self.driver.get_cookies(), [], "nothing logged in")


class Editing(PageTest):
    def test_several_values_are_saved_at_once_and_recorded(self):
        self.serve()
        self.open_page()
        screenshot(self.driver, "settings")
        Select(self.control("renderingIntent449")).select_by_value("saturation")
        self.click(self.control("flag485"))
        self.type_text("text446", "GRACoL 2013")
        self.assertEqual(self.text_of("pending"), "3 unsaved edits.")
        self.assertIn("edited", self.find("row-text446").get_attribute("class"))
        self.save()
        self.wait_for(lambda: self.status() == "Saved: 3 values changed.", "the save")
        self.assertEqual(self.text_of("pending"), "No unsaved edits.")
        self.assertEqual(self.stored("renderingIntent449"), "saturation")
        self.assertIs(self.stored("flag485"), True)
        self.assertEqual(self.stored("text446"), "GRACoL 2013")
        for name in ["renderingIntent449", "flag485", "text446"]:
            self.assertIn("differs from factory", self.text_of("about-" + name))
        self.assertNotIn("differs from factory", self.text_of("about-text447"))
        with sqlite3.connect(self.server.store) as connection:
            recorded = connection.execute("SELECT DISTINCT command FROM history").fetchall()
        connection.close()
        self.assertEqual(recorded, [("serve 127.0.0.1",)], "one transaction, recorded as the page's")
        screenshot(self.driver, "saved")

    def test_a_refused_value_is_shown_at_its_field_and_nothing_is_written(self):
        self.serve()
        self.open_page()
        self.type_text("text447", "kept back with the refused one")
        # A page of another version, or one changed by hand, offers a value the host does not know.
        self.driver.execute_script(
            "const option = document.createElement('option'); option.value = 'vivid'; option.textContent = 'vivid';"
            "arguments[0].append(option);", self.control("renderingIntent449"))
        Select(self.control("renderingIntent449")).select_by_value("vivid")
        self.driver.execute_script(
            "arguments[0].value = 'x'.repeat(1048577); arguments[0].dispatchEvent(new Event('input'));",
            self.control("text446"))
        self.save()
        self.wait_for(lambda: self.message("renderingIntent449").is_displayed(), "the refusal at the field")
        self.assertIn('"vivid" is not allowed', self.message("renderingIntent449").text)
        self.assertIn("1048577 bytes long", self.message("text446").text)
        self.assertFalse(self.message("text447").is_displayed())
        self.assertEqual(self.control("renderingIntent449").get_attribute("aria-invalid"), "true")
        self.assertEqual(self.driver.switch_to.active_element, self.control("renderingIntent449"),
                         "the focus on the first field refused")
        self.assertIn("nothing was written", self.text_of("problem"))
        screenshot(self.driver, "refused", self.find("row-renderingIntent449"))
        self.assertEqual(self.stored("text447"), "")
        self.assertEqual(self.stored("renderingIntent449"), "perceptual")

    def test_a_stale_edit_is_refused_showing_both_values_and_saved_when_asked_again(self):
        self.serve()
        self.open_page()
        self.type_text("text446", "mine")
        code, _, err = run_host(self.server.store, "set", "text446=theirs")
        self.assertEqual(code, 0, err)
        self.save()
        self.wait_for(lambda: self.message("text446").is_displayed(), "the conflict at the field")
        self.assertIn('the store now holds "theirs", yours is "mine"', self.message("text446").text)
        self.assertIn("changed meanwhile", self.text_of("problem"))
        screenshot(self.driver, "conflict", self.find("row-text446"))
        self.assertEqual(self.stored("text446"), "theirs", "nothing is overwritten silently")
        self.save()
        self.wait_for(lambda: self.status() == "Saved: 1 value changed.", "the save asked again")
        self.assertEqual(self.stored("text446"), "mine")

    def test_reset_one_and_all_to_the_factory_values(self):
        self.serve(prepare=lambda store: run_host(store, "set", "449=saturation", "flag485=on", "text446=GRACoL"))
        self.open_page()
        self.click(self.find("row-renderingIntent449").find_element(By.CSS_SELECTOR, "button.reset"))
        self.assertEqual(Select(self.control("renderingIntent449")).first_selected_option.get_attribute("value"),
                         "perceptual")
        self.save()
        self.wait_for(lambda: self.status() == "Saved: 1 value changed.", "the reset of one")
        self.assertEqual(self.stored("renderingIntent449"), "perceptual")
        self.assertEqual(self.stored("text446"), "GRACoL")
        self.click(self.find("reset-all"))
        self.save()
        self.wait_for(lambda: self.status() == "Saved: 2 values changed.", "the reset of all")
        code, shown, err = run_host(self.server.store, "show")
        self.assertEqual(code, 0, err)
        self.assertNotIn("*", shown, "every setting at its factory value")


class LiveAndHistory(PageTest):
    def history_rows(self):
        return self.driver.find_elements(By.CSS_SELECTOR, "#history-rows tr")

    def test_a_change_made_elsewhere_appears_without_a_reload(self):
        self.serve()
        self.open_page()
        self.driver.execute_script("window.cs2NotReloaded = true;")
        code, _, err = run_host(self.server.store, "set", "text447=set elsewhere", "flag661=on")
        self.assertEqual(code, 0, err)
        self.wait_for(lambda: self.control("text447").get_attribute("value") == "set elsewhere",
                      "the change on the open page")
        self.assertTrue(self.control("flag661").is_selected())
        self.assertIn("Changed elsewhere: text447, flag661", self.status())
        self.assertTrue(self.driver.execute_script("return window.cs2NotReloaded === true;"), "no reload")
        self.wait_for(lambda: len(self.history_rows()) == 2, "the two changes in the history")
        newest = self.history_rows()[0].text
        self.assertIn("set elsewhere", newest + self.history_rows()[1].text)
        self.assertIn("(set)", newest)
        screenshot(self.driver, "live", self.find("row-text447"))

    def test_undo_takes_back_a_change_and_those_after_it(self):
        self.serve()
        self.open_page()
        self.type_text("text446", "from the page")
        self.save()
        self.wait_for(lambda: self.status() == "Saved: 1 value changed.", "the save")
        code, _, err = run_host(self.server.store, "set", "flag485=on")
        self.assertEqual(code, 0, err)
        self.wait_for(lambda: len(self.history_rows()) == 2, "both changes in the history")
        self.assertIn("serve 127.0.0.1", self.history_rows()[1].text)
        screenshot(self.driver, "history", self.find("history"))
        older = self.history_rows()[1].find_element(By.TAG_NAME, "button")
        self.assertEqual(older.get_attribute("aria-label"), "Undo change 1 and the 1 after it")
        self.click(older)
        self.wait_for(lambda: self.status().startswith("Undone:"), "the undo")
        self.assertIn('text446: "from the page" -> ""', self.status())
        self.assertIn("flag485: on -> off", self.status())
        self.assertEqual(self.control("text446").get_attribute("value"), "")
        self.assertEqual((self.stored("text446"), self.stored("flag485")), ("", False))
        self.wait_for(lambda: len(self.history_rows()) == 4, "the undo's changes in the history")
        self.assertIn("(serve 127.0.0.1 undo)", self.history_rows()[0].text)


class StoredValues(PageTest):
    def test_an_untranslatable_value_is_shown_with_its_report_and_can_be_replaced(self):
        self.serve(prepare=plant_sql("UPDATE attributes SET number = 2 WHERE id = 763"))
        self.open_page()
        report = self.find("report-maximumCoveragePriority763")
        self.assertTrue(report.is_displayed())
        for part in ["COLOR", "proglibs/Interfaces/KezLang_Conversion.h", "Conversion from 2 not found"]:
            self.assertIn(part, report.text)
        self.assertEqual(Select(self.control("renderingIntent449")).first_selected_option.get_attribute("value"),
                         "perceptual", "the other settings are shown")
        screenshot(self.driver, "untranslatable", report)
        Select(self.control("maximumCoveragePriority763")).select_by_value("resolution")
        self.click(self.control("flag451"))
        self.save()
        self.wait_for(lambda: self.status() == "Saved: 2 values changed.", "the save")
        self.assertFalse(self.find("report-maximumCoveragePriority763").is_displayed())
        self.assertEqual(self.stored("maximumCoveragePriority763"), "resolution")


class Sessions(PageTest):
    def test_logging_out_ends_the_session(self):
        self.serve()
        self.open_page()
        cookie = self.driver.get_cookie("cs2_session")
        self.assertTrue(cookie["httpOnly"])
        self.assertEqual(cookie["sameSite"], "Strict")
        self.find("logout").click()
        self.wait_for(lambda: "/login" in self.driver.current_url, "the login page after logging out")
        self.assertEqual(self.text_of("note"), "You are logged out.")
        answer = self.server.request("GET", "/api/settings", headers={"Cookie": "cs2_session=" + cookie["value"]})
        self.assertEqual(answer.status, 401, "the old cookie opens nothing")
        self.driver.get(self.server.url)
        self.wait_for(lambda: self.driver.current_url.endswith("/login"), "the page needs a login again")

    def test_an_idle_session_ends_and_the_page_says_so(self):
        self.serve(env_extra={"CS2_SERVE_IDLE_SECONDS": "2"})
        self.open_page()
        self.wait_for(lambda: "why=ended" in self.driver.current_url, "the login page once the session ended")
        self.assertIn("session ended", self.text_of("note"))
        screenshot(self.driver, "session-ended")


class Access(PageTest):
    def test_the_page_is_usable_with_the_keyboard_and_labelled(self):
        self.serve()
        self.open_page()
        unlabelled = self.driver.execute_script(
            "return [...document.querySelectorAll('input, select')].filter((c) => c.labels.length !== 1)"
            ".map((c) => c.id);")
        self.assertEqual(unlabelled, [], "each control has one label")
        unnamed = self.driver.execute_script(
            "return [...document.querySelectorAll('button')].filter((b) => !(b.getAttribute('aria-label') ||"
            " b.textContent.trim())).length;")
        self.assertEqual(unnamed, 0)
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, "fieldset.group legend")), 8)
        order = []
        for _ in range(5):
            ActionChains(self.driver).send_keys(Keys.TAB).perform()
            focused = self.driver.switch_to.active_element
            order.append(focused.get_attribute("aria-label") or focused.get_attribute("id") or focused.text)
        self.assertEqual(order, ["Skip to the settings", "logout", "value-renderingIntent449",
                                 "Reset renderingIntent449 to its factory value", "value-renderingIntent450"],
                         "the header, then each row's control and reset, in the order shown")
        self.control("text446").send_keys("typed\n")
        self.wait_for(lambda: self.status() == "Saved: 1 value changed.", "Enter in a field saves")
        self.assertEqual(self.stored("text446"), "typed")

    def test_on_a_phone_the_page_fits_its_width(self):
        self.serve()
        self.driver.set_window_size(390, 844)
        self.open_page()
        overflow = self.driver.execute_script(
            "return document.documentElement.scrollWidth - document.documentElement.clientWidth;")
        self.assertLessEqual(overflow, 0, "no sideways scrolling")
        screenshot(self.driver, "phone")


if __name__ == "__main__":
    unittest.main()
